#include "KernelDispatch.h"
#include "ReferenceKernel.h"
#include "ReverbModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace halvorin {
namespace {

// A NaN or infinity that enters the network (a bad input sample, or an
// overflow inside it) would recirculate for ever. Every such value reaches the
// output in the frame it is read: sums, allpasses, junction, weighting and mix
// all keep it non-finite, even times a zero gain, and it stays in the line it
// was read from. So each block is processed in short chunks; a chunk that left
// a non-finite output sample has the network searched, and cleared if it holds
// one, or a value so large that it overflowed on its way to the output. A bad
// value that only went through the dry path (or was already in the host's
// output buffer) leaves the tail alone, a frozen one included. With finite
// audio nothing fires and nothing changes; after bad input the reverb is clean
// again within the longest delay (37 ms) plus one chunk.
constexpr std::int32_t kGuardChunkFrames = 256;

// Far above anything audio at sane levels leaves in the network (input below
// 10 keeps it below a few hundred), and far enough below the largest float
// that the mix cannot overflow from it.
constexpr float kRunawayMagnitude = 1e30f;

bool isFinite(float value)
{
    constexpr std::uint32_t kExponentMask = 0x7f800000u;
    return (std::bit_cast<std::uint32_t>(value) & kExponentMask) != kExponentMask;
}

bool allFinite(float* const* channels, std::int32_t frames)
{
    bool finite = true;
    for (int c = 0; c < kNumChannels; ++c) {
        const float* samples = channels[c];
        for (std::int32_t i = 0; i < frames; ++i)
            finite &= isFinite(samples[i]);
    }
    return finite;
}

bool isHealthy(float value)
{
    return std::fabs(value) <= kRunawayMagnitude; // false for NaN too
}

bool isHealthy(const DelayLine& line)
{
    for (std::uint32_t i = 0; i < line.length; ++i)
        if (!isHealthy(line.buffer[i]))
            return false;
    return true;
}

// Searches every delay line and lowpass state: done only after a chunk whose
// output was not finite, so its cost does not matter.
bool networkIsHealthy(const ReverbModel& model)
{
    for (const auto& channel : model.combs)
        for (const CombFilter& comb : channel)
            if (!isHealthy(comb.filterStore) || !isHealthy(comb.delayLine))
                return false;
    for (const auto& channel : model.allpasses)
        for (const AllpassFilter& allpass : channel)
            if (!isHealthy(allpass.delayLine))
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
        runBlockKernel(form, model, chunkInputs, chunkOutputs, n);
        if (!allFinite(chunkOutputs, n) && !networkIsHealthy(model))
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
