// The vectorised sub-block for every x86-64 processor (SSE2 only).
#include "FastKernelStages.h"

namespace halvorin {
namespace {

// The comb bank, four frames at a time. The frame-parallel work (reading and
// flushing the delay line, the channel sums, the junction when mixing) has the
// four frames of one comb in a register. The lowpass recurrence is the one
// true frame-to-frame dependency; for it the four frames are transposed so
// that the four channels of one comb index, which share coefficients in
// lane order, step together, and the eight comb indices give eight
// independent recurrences to overlap.
void combBank(FastKernelJob& job, int frames)
{
    using V = Vec4;
    const bool mixing = job.accumulate;
    const __m128 scatter = V::broadcast(job.scatter);
    const __m128 oneMinusScatter = V::broadcast(job.oneMinusScatter);
    __m128 state[kNumCombs];
    for (int k = 0; k < kNumCombs; ++k)
        state[k] = V::load(job.filterStore[k]);

    for (int f = 0; f < frames; f += 4) {
        __m128 feedLane[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c)
            feedLane[c] = V::load(job.feed[c] + f);
        transpose4(feedLane); // feedLane[j]: the four channels' feeds of frame f + j

        __m128 sum[kNumChannels] = {V::zero(), V::zero(), V::zero(), V::zero()};
        for (int k = 0; k < kNumCombs; ++k) {
            __m128 r[kNumChannels];
            for (int c = 0; c < kNumChannels; ++c) {
                r[c] = V::flush(V::load(job.combWindow[k][c] + f)); // the comb's output
                sum[c] = V::add(sum[c], r[c]);
            }
            if (mixing)
                scatterChannels<V>(sum, scatter, oneMinusScatter);

            transpose4(r);
            const __m128 damp1 = V::load(job.combDamp1[k]);
            const __m128 damp2 = V::load(job.combDamp2[k]);
            const __m128 feedback = V::load(job.combFeedback[k]);
            __m128 filterStore = state[k];
            for (int j = 0; j < 4; ++j) {
                filterStore = V::flush(V::add(V::mul(r[j], damp2), V::mul(filterStore, damp1)));
                r[j] = V::add(V::mul(filterStore, feedback), feedLane[j]);
            }
            state[k] = filterStore;
            transpose4(r);
            for (int c = 0; c < kNumChannels; ++c)
                V::store(job.combWindow[k][c] + f, r[c]);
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
    combBank(job, frames);
    allpassChainAndOutput<Vec4>(job, 0, frames);
}

} // namespace halvorin
