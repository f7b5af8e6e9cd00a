// The vectorised sub-block for every x86-64 processor (SSE2 only).
#include "FastKernelStages.h"

namespace halvorin {
namespace {

// The comb bank, four frames at a time, in three phases. First the
// frame-parallel work with the four frames of one comb in a register: read
// and flush the delay line, the channel sums, the junction when mixing; then
// transpose, so that the four channels of one comb index (which share
// coefficients in lane order) share a register. Second the lowpass
// recurrence, the one true frame-to-frame dependency, frame by frame with the
// eight comb indices side by side: eight independent chains in flight. Third,
// transpose back and write the delay lines.
template <int kCombsPerGroup>
void combBank(FastKernelJob& job, int frames)
{
    using V = Vec4;
    const bool mixing = job.accumulate;
    const __m128 scatter = V::broadcast(job.scatter);
    const __m128 oneMinusScatter = V::broadcast(job.oneMinusScatter);
    // Locals, so that the compiler knows the delay-line stores leave them be.
    __m128 state[kNumCombs], damp1[kNumCombs], damp2[kNumCombs], feedback[kNumCombs];
    for (int k = 0; k < kNumCombs; ++k) {
        state[k] = V::load(job.filterStore[k]);
        damp1[k] = V::load(job.combDamp1[k]);
        damp2[k] = V::load(job.combDamp2[k]);
        feedback[k] = V::load(job.combFeedback[k]);
    }

    const FastKernelJob::WindowSwitch* next = job.combSwitches;
    for (int f = 0; f < frames; f += 4) {
        applySwitches(job, next, f);
        __m128 feedLane[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c)
            feedLane[c] = V::load(job.feed[c] + f);
        transpose4(feedLane); // feedLane[j]: the four channels' feeds of frame f + j

        __m128 sum[kNumChannels] = {V::zero(), V::zero(), V::zero(), V::zero()};
        for (int group = 0; group < kNumCombs; group += kCombsPerGroup) {
            constexpr auto kLaneRows = static_cast<unsigned>(kCombsPerGroup);
            __m128 lanes[kLaneRows][4]; // per comb index, frame by frame: the four channels
            for (int g = 0; g < kCombsPerGroup; ++g) {
                const int k = group + g;
                __m128 (&r)[4] = lanes[g];
                for (int c = 0; c < kNumChannels; ++c) {
                    r[c] = V::flush(V::load(job.window[k * kNumChannels + c] + f)); // the comb's output
                    sum[c] = V::add(sum[c], r[c]);
                }
                if (mixing)
                    scatterChannels<V>(sum, scatter, oneMinusScatter);
                transpose4(r);
            }
            if (f + 4 == frames)
                for (int g = 0; g < kCombsPerGroup; ++g)
                    V::store(job.lastCombOutput[group + g], lanes[g][3]);
            for (int j = 0; j < 4; ++j) {
                for (int g = 0; g < kCombsPerGroup; ++g) {
                    const int k = group + g;
                    state[k] = V::flush(V::add(V::mul(lanes[g][j], damp2[k]), V::mul(state[k], damp1[k])));
                    lanes[g][j] = V::add(V::mul(state[k], feedback[k]), feedLane[j]);
                }
            }
            for (int g = 0; g < kCombsPerGroup; ++g) {
                const int k = group + g;
                __m128 (&r)[4] = lanes[g];
                transpose4(r);
                for (int c = 0; c < kNumChannels; ++c)
                    V::store(job.window[k * kNumChannels + c] + f, r[c]);
            }
        }
        for (int c = 0; c < kNumChannels; ++c)
            V::store(job.sum[c] + f, sum[c]);
    }

    for (int k = 0; k < kNumCombs; ++k)
        V::store(job.filterStore[k], state[k]);
}

} // namespace

void processSubBlockSse2(FastKernelJob& job, int frames)
{
    convertInputsAndFeed<Vec4>(job, 0, frames);
    combBank<4>(job, frames);
    const FastKernelJob::WindowSwitch* next = job.allpassSwitches;
    allpassChainAndOutput<Vec4>(job, 0, frames, next);
}

} // namespace halvorin
