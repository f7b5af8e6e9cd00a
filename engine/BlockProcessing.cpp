#include "KernelDispatch.h"
#include "ReferenceKernel.h"
#include "ReverbModel.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace halvorin {
namespace {

// A NaN or infinity that enters the network (a bad input sample, or an
// overflow inside it) would recirculate for ever. Every such value reaches the
// output in the frame it is read: sums, allpasses, junction, weighting and mix
// all keep it non-finite, even times a zero gain. So each block is processed
// in short chunks, and a chunk that left a non-finite output sample clears the
// whole network. With finite audio the check never fires and changes nothing;
// after bad input the reverb is clean again within the longest delay (37 ms)
// plus one chunk.
constexpr std::int32_t kGuardChunkFrames = 256;

bool allFinite(float* const* channels, std::int32_t frames)
{
    constexpr std::uint32_t kExponentMask = 0x7f800000u;
    std::uint32_t nonFinite = 0;
    for (int c = 0; c < kNumChannels; ++c) {
        const float* samples = channels[c];
        for (std::int32_t i = 0; i < frames; ++i)
            nonFinite |= (std::bit_cast<std::uint32_t>(samples[i]) & kExponentMask) == kExponentMask;
    }
    return nonFinite == 0;
}

void runKernel(BlockForm form, ReverbModel& model, float** inputs, float** outputs, std::int32_t frames)
{
    runBlockKernel(form, model, inputs, outputs, frames);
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
        runKernel(form, model, chunkInputs, chunkOutputs, n);
        if (!allFinite(chunkOutputs, n))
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
