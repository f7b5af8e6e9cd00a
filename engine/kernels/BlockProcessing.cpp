#include "KernelDispatch.h"
#include "ReferenceKernel.h"
#include "ReverbModel.h"
#include "SampleScreen.h"

#include <algorithm>
#include <cstdint>

namespace halvorin {
namespace {

// A NaN or infinity that enters the network, or a value so large that the
// mix overflows from it, would recirculate for ever. Only insane audio puts
// one there: a non-finite or enormous input sample (within the network, sane
// audio and settings keep every value within a few hundred). So each block is
// processed in short chunks, and after a chunk in which the kernel read or
// wrote an insane sample (it judges every sample on its own, so sane audio
// of any level never trips it) the network is searched, and cleared if it
// holds one. A bad value that only went through the dry path (or was already
// in the host's output buffer) leaves the tail alone, a frozen one included.
// After insane input the reverb is clean again at the end of its chunk
// (23 ms at most).
constexpr std::int32_t kGuardChunkFrames = 1024;

bool holdsInsane(const DelayLine& line)
{
    for (std::uint32_t i = 0; i < line.length; ++i)
        if (isInsane(line.buffer[i]))
            return true;
    return false;
}

// Searches every delay line and lowpass state, and counts the search: done
// only after a chunk with insane audio, so its cost does not matter.
bool networkHoldsInsane(ReverbModel& model)
{
    ++model.networkSearches;
    for (const auto& channel : model.combs)
        for (const CombFilter& comb : channel)
            if (isInsane(comb.filterStore) || holdsInsane(comb.delayLine))
                return true;
    for (const auto& channel : model.allpasses)
        for (const AllpassFilter& allpass : channel)
            if (holdsInsane(allpass.delayLine))
                return true;
    return false;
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
        // The kernel judges what it read before rewriting the input (in
        // place, the output takes its room) and what it wrote.
        if (runBlockKernel(form, model, chunkInputs, chunkOutputs, n) && networkHoldsInsane(model))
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
