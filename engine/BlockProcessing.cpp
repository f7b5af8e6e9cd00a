#include "KernelDispatch.h"
#include "ReferenceKernel.h"
#include "ReverbModel.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace halvorin {
namespace {

// A NaN or infinity that enters the network, or a value so large that the
// mix overflows from it, would recirculate for ever. Only insane audio puts
// one there: a non-finite or enormous input sample (within the network, sane
// audio and settings keep every value within a few hundred). So each block is
// processed in short chunks, and after a chunk whose input or output may have
// held an insane sample (the kernels report the OR of the samples) the network
// is searched, and cleared if it holds one. A bad value that only went through
// the dry path (or was already in the host's output buffer) leaves the tail
// alone, a frozen one included. With sane audio nothing fires and nothing
// changes; after insane input the reverb is clean again at the end of its
// chunk (23 ms at most).
constexpr std::int32_t kGuardChunkFrames = 1024;

// Far above anything audio leaves in the network, and far enough below the
// largest float that the mix cannot overflow from it.
constexpr float kRunawayMagnitude = 1e30f;
constexpr std::int32_t kRunawayBits = std::bit_cast<std::int32_t>(kRunawayMagnitude);

// Magnitude bits, compared as integers: NaN and infinities lie above every
// finite value.
bool isSane(float value)
{
    return (std::bit_cast<std::int32_t>(value) & 0x7fffffff) <= kRunawayBits;
}

// The OR of a chunk's samples has magnitude bits at least the largest
// sample's, so it is over the limit whenever one sample is; sane audio
// (below about 2^97) never sets the bits that would put it over.
bool mayHoldInsane(std::uint32_t bits)
{
    return static_cast<std::int32_t>(bits & 0x7fffffffu) > kRunawayBits;
}

bool isSane(const DelayLine& line)
{
    for (std::uint32_t i = 0; i < line.length; ++i)
        if (!isSane(line.buffer[i]))
            return false;
    return true;
}

// Searches every delay line and lowpass state: done only after a chunk with
// insane audio, so its cost does not matter.
bool networkIsSane(const ReverbModel& model)
{
    for (const auto& channel : model.combs)
        for (const CombFilter& comb : channel)
            if (!isSane(comb.filterStore) || !isSane(comb.delayLine))
                return false;
    for (const auto& channel : model.allpasses)
        for (const AllpassFilter& allpass : channel)
            if (!isSane(allpass.delayLine))
                return false;
    return true;
}

void processGuarded(BlockForm form, ReverbModel& model, float** inputs, float** outputs,
                    std::int32_t frames)
{
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t n = std::min(kGuardChunkFrames, frames - done);
        float* chunkInputs[kNumChannels];
        float* chunkOutputs[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c) {
            chunkInputs[c] = inputs[c] + done;
            chunkOutputs[c] = outputs[c] + done;
        }
        // The kernel reports what it read before rewriting the input (in
        // place, the output takes its room) and what it wrote.
        const SampleBits bits = runBlockKernel(form, model, chunkInputs, chunkOutputs, n);
        if ((mayHoldInsane(bits.input) || mayHoldInsane(bits.output)) && !networkIsSane(model))
            model.clearNetwork();
        done += n;
    }
}

} // namespace

void ReverbModel::processReplace(float** inputs, float** outputs, std::int32_t frames)
{
    processGuarded(BlockForm::Replace, *this, inputs, outputs, frames);
}

void ReverbModel::processMix(float** inputs, float** outputs, std::int32_t frames)
{
    processGuarded(BlockForm::Mix, *this, inputs, outputs, frames);
}

} // namespace halvorin
