// The vectorised sub-block for processors with AVX (no AVX2, no FMA). This
// file alone is compiled with -mavx; it is only called after the processor
// and the operating system have both been found to support AVX.
#include "FastKernelStages.h"

#include <immintrin.h>

namespace halvorin {
namespace {

// Eight consecutive frames in an AVX register.
struct Vec8 {
    using Reg = __m256;
    static constexpr int kWidth = 8;

    static Reg load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, Reg v) { _mm256_storeu_ps(p, v); }
    static Reg broadcast(float x) { return _mm256_set1_ps(x); }
    static Reg zero() { return _mm256_setzero_ps(); }
    static Reg add(Reg a, Reg b) { return _mm256_add_ps(a, b); }
    static Reg sub(Reg a, Reg b) { return _mm256_sub_ps(a, b); }
    static Reg mul(Reg a, Reg b) { return _mm256_mul_ps(a, b); }

    // AVX has no 256-bit integer compare, so the exponent field is isolated
    // with a bit mask and compared as a float: with the sign and mantissa
    // cleared it is +0.0 exactly when all eight exponent bits are clear, and a
    // power of two or infinity otherwise (never a subnormal or a NaN, so the
    // comparison does not depend on the processor's modes).
    static Reg flush(Reg v)
    {
        const Reg exponent = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7f800000)));
        const Reg isTiny = _mm256_cmp_ps(exponent, _mm256_setzero_ps(), _CMP_EQ_OQ);
        return _mm256_andnot_ps(isTiny, v);
    }

    static Reg scaleInDouble(Reg v, double factor)
    {
        const __m256d f = _mm256_set1_pd(factor);
        const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), f));
        const __m128 high = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), f));
        return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    }
};

// Four rows transposed within each 128-bit half: in each half, r[c][j]
// becomes r[j][c].
inline void transpose4InHalves(__m256 (&r)[4])
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    const __m256 t1 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    r[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

inline __m256 bothHalves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The comb bank, four frames at a time, two comb indices per register: the
// low half holds comb index 2p, the high half 2p + 1, four channels each, so
// the lowpass recurrence steps eight combs at once. Each four frames go in
// three phases: read, flush, sum and transpose every pair; step the four
// pairs' recurrences side by side, frame by frame, so that four independent
// chains are always in flight; transpose back and write the delay lines. The
// channel sums and the junction work on the four frames of one comb as in the
// SSE2 path.
template <int kPairsPerGroup>
void combBank(FastKernelJob& job, int frames)
{
    using V = Vec4;
    constexpr int kPairs = kNumCombs / 2;
    const bool mixing = job.accumulate;
    const __m128 scatter = V::broadcast(job.scatter);
    const __m128 oneMinusScatter = V::broadcast(job.oneMinusScatter);
    // Locals, so that the compiler knows the delay-line stores leave them be.
    __m256 state[kPairs], damp1[kPairs], damp2[kPairs], feedback[kPairs];
    for (int p = 0; p < kPairs; ++p) {
        state[p] = _mm256_loadu_ps(job.filterStore[2 * p]);
        damp1[p] = _mm256_loadu_ps(job.combDamp1[2 * p]);
        damp2[p] = _mm256_loadu_ps(job.combDamp2[2 * p]);
        feedback[p] = _mm256_loadu_ps(job.combFeedback[2 * p]);
    }

    const FastKernelJob::WindowSwitch* next = job.combSwitches;
    for (int f = 0; f < frames; f += 4) {
        applySwitches(next, f);
        __m256 feed[4];
        {
            __m128 feedLane[kNumChannels];
            for (int c = 0; c < kNumChannels; ++c)
                feedLane[c] = V::load(job.feed[c] + f);
            transpose4(feedLane);
            for (int j = 0; j < 4; ++j)
                feed[j] = bothHalves(feedLane[j], feedLane[j]);
        }

        __m128 sum[kNumChannels] = {V::zero(), V::zero(), V::zero(), V::zero()};
        for (int group = 0; group < kPairs; group += kPairsPerGroup) {
            constexpr auto kLaneRows = static_cast<unsigned>(kPairsPerGroup);
            __m256 lanes[kLaneRows][4]; // per pair, frame by frame: combs in lane order
            for (int g = 0; g < kPairsPerGroup; ++g) {
                const int p = group + g;
                __m256 (&r)[4] = lanes[g];
                for (int c = 0; c < kNumChannels; ++c)
                    r[c] = Vec8::flush(bothHalves(V::load(job.combWindow[2 * p][c] + f),
                                                  V::load(job.combWindow[2 * p + 1][c] + f)));
                for (int c = 0; c < kNumChannels; ++c)
                    sum[c] = V::add(sum[c], _mm256_castps256_ps128(r[c]));
                if (mixing)
                    scatterChannels<V>(sum, scatter, oneMinusScatter);
                for (int c = 0; c < kNumChannels; ++c)
                    sum[c] = V::add(sum[c], _mm256_extractf128_ps(r[c], 1));
                if (mixing)
                    scatterChannels<V>(sum, scatter, oneMinusScatter);
                transpose4InHalves(r);
            }
            for (int j = 0; j < 4; ++j) {
                for (int g = 0; g < kPairsPerGroup; ++g) {
                    const int p = group + g;
                    state[p] = Vec8::flush(Vec8::add(Vec8::mul(lanes[g][j], damp2[p]), Vec8::mul(state[p], damp1[p])));
                    lanes[g][j] = Vec8::add(Vec8::mul(state[p], feedback[p]), feed[j]);
                }
            }
            for (int g = 0; g < kPairsPerGroup; ++g) {
                const int p = group + g;
                __m256 (&r)[4] = lanes[g];
                transpose4InHalves(r);
                for (int c = 0; c < kNumChannels; ++c) {
                    V::store(job.combWindow[2 * p][c] + f, _mm256_castps256_ps128(r[c]));
                    V::store(job.combWindow[2 * p + 1][c] + f, _mm256_extractf128_ps(r[c], 1));
                }
            }
        }
        for (int c = 0; c < kNumChannels; ++c)
            V::store(job.sum[c] + f, sum[c]);
    }

    for (int p = 0; p < kPairs; ++p)
        _mm256_storeu_ps(job.filterStore[2 * p], state[p]);
}

} // namespace

void processSubBlockAvx(FastKernelJob& job, int frames)
{
    // Eight frames per register where the run allows, four for the rest.
    const int wide = frames & ~7;
    convertInputsAndFeed<Vec8>(job, 0, wide);
    convertInputsAndFeed<Vec4>(job, wide, frames);
    combBank<4>(job, frames);
    const FastKernelJob::WindowSwitch* next = job.allpassSwitches;
    allpassChainAndOutput<Vec8>(job, 0, wide, next);
    allpassChainAndOutput<Vec4>(job, wide, frames, next);
}

} // namespace halvorin
