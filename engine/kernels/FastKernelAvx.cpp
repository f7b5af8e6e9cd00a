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
    static float lastLane(Reg v) { return Vec4::lastLane(_mm256_extractf128_ps(v, 1)); }
    static Reg bitOr(Reg a, Reg b) { return _mm256_or_ps(a, b); }
    static Reg insane(Reg v) // as Vec4::insane; NLE_UQ is true for NaN
    {
        const Reg magnitude = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
        return _mm256_cmp_ps(magnitude, _mm256_set1_ps(kRunawayMagnitude), _CMP_NLE_UQ);
    }
    static bool anyLane(Reg mask) { return _mm256_movemask_ps(mask) != 0; }
    static Reg nonFiniteAsSilence(Reg v) // as Vec4::nonFiniteAsSilence
    {
        const Reg exponentBits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7f800000));
        return _mm256_andnot_ps(_mm256_cmp_ps(_mm256_and_ps(v, exponentBits), exponentBits, _CMP_EQ_OQ), v);
    }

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

// The lowpass recurrences of the comb bank, one register per pair of comb
// indices (comb 2p in the low half, 2p + 1 in the high half, four channels
// each), held in locals for a whole run so that the compiler knows the
// delay-line stores leave them be.
struct CombRecurrences {
    static constexpr int kPairs = kNumCombs / 2;

    explicit CombRecurrences(const FastKernelJob& job)
    {
        for (int p = 0; p < kPairs; ++p) {
            state[p] = _mm256_loadu_ps(job.filterStore[2 * p]);
            damp1[p] = _mm256_loadu_ps(job.combDamp1[2 * p]);
            damp2[p] = _mm256_loadu_ps(job.combDamp2[2 * p]);
            feedback[p] = _mm256_loadu_ps(job.combFeedback[2 * p]);
        }
    }

    // One frame of pair p: from the values read off the delay lines to the
    // values written back (the comb step after its read).
    __m256 step(int p, __m256 output, __m256 feed)
    {
        state[p] = Vec8::flush(Vec8::add(Vec8::mul(output, damp2[p]), Vec8::mul(state[p], damp1[p])));
        return Vec8::add(Vec8::mul(state[p], feedback[p]), feed);
    }

    void storeState(FastKernelJob& job) const
    {
        for (int p = 0; p < kPairs; ++p)
            _mm256_storeu_ps(job.filterStore[2 * p], state[p]);
    }

    __m256 state[kPairs], damp1[kPairs], damp2[kPairs], feedback[kPairs];
};

// The comb bank for a last run of four frames: as combBank, with the
// transposes done within each 128-bit half.
void combBankByFour(FastKernelJob& job, int from, int to)
{
    using V = Vec4;
    constexpr int kPairs = kNumCombs / 2;
    const bool mixing = job.accumulate;
    const __m128 scatter = V::broadcast(job.scatter);
    const __m128 oneMinusScatter = V::broadcast(job.oneMinusScatter);
    CombRecurrences combs(job);

    for (int f = from; f < to; f += 4) {
        __m256 feed[4];
        if (!job.aFormat) {
            for (int j = 0; j < 4; ++j)
                feed[j] = _mm256_broadcast_ss(job.feed[0] + f + j);
        } else {
            __m128 feedLane[kNumChannels];
            for (int c = 0; c < kNumChannels; ++c)
                feedLane[c] = V::load(job.feed[c] + f);
            transpose4(feedLane);
            for (int j = 0; j < 4; ++j)
                feed[j] = bothHalves(feedLane[j], feedLane[j]);
        }

        __m128 sum[kNumChannels] = {V::zero(), V::zero(), V::zero(), V::zero()};
        __m256 lanes[kPairs][4]; // per pair, frame by frame: combs in lane order
        for (int p = 0; p < kPairs; ++p) {
            __m256 (&r)[4] = lanes[p];
            for (int c = 0; c < kNumChannels; ++c)
                r[c] = Vec8::flush(bothHalves(V::load(job.window[2 * p * kNumChannels + c] + f),
                                              V::load(job.window[(2 * p + 1) * kNumChannels + c] + f)));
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
        if (f + 4 == to)
            for (int p = 0; p < kPairs; ++p)
                _mm256_storeu_ps(job.lastCombOutput[2 * p], lanes[p][3]);
        for (int j = 0; j < 4; ++j)
            for (int p = 0; p < kPairs; ++p)
                lanes[p][j] = combs.step(p, lanes[p][j], feed[j]);
        for (int p = 0; p < kPairs; ++p) {
            __m256 (&r)[4] = lanes[p];
            transpose4InHalves(r);
            for (int c = 0; c < kNumChannels; ++c) {
                V::store(job.window[2 * p * kNumChannels + c] + f, _mm256_castps256_ps128(r[c]));
                V::store(job.window[(2 * p + 1) * kNumChannels + c] + f, _mm256_extractf128_ps(r[c], 1));
            }
        }
        for (int c = 0; c < kNumChannels; ++c)
            V::store(job.sum[c] + f, sum[c]);
    }

    combs.storeState(job);
}

// Eight rows of eight floats transposed in place: r[i][j] becomes r[j][i].
inline void transpose8(__m256 (&r)[8])
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
    const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
    const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// The comb bank, eight frames at a time. The frame-parallel work (reading
// and flushing the delay lines, the channel sums, the junction when mixing)
// has eight frames of one comb in a register. For the lowpass recurrence, the
// one true frame-to-frame dependency, each pair of comb indices is transposed
// so that a register holds one frame of eight combs: comb index 2p in the low
// half and 2p + 1 in the high half, four channels each, in the coefficients'
// lane order. The four pairs step side by side, frame by frame, so four
// independent chains are always in flight; then each pair is transposed back
// and written to its delay lines. The form and the method stay run-time
// branches, taken the same way all block: made template arguments, they saved
// 1-1.5 % of the instructions but ran 1-2 % slower replacing and 1-6 %
// slower mixing, timed side by side in one process.
void combBank(FastKernelJob& job, int from, int to)
{
    using V = Vec8;
    constexpr int kPairs = kNumCombs / 2;
    const bool mixing = job.accumulate;
    const __m256 scatter = V::broadcast(job.scatter);
    const __m256 oneMinusScatter = V::broadcast(job.oneMinusScatter);
    CombRecurrences combs(job);

    for (int f = from; f < to; f += 8) {
        __m256 lanes[kPairs][8]; // per pair: first its eight combs' frames, then frame by frame

        __m256 sum[kNumChannels] = {V::zero(), V::zero(), V::zero(), V::zero()};
        for (int p = 0; p < kPairs; ++p) {
            __m256 (&r)[8] = lanes[p];
            for (int half = 0; half < 2; ++half) {
                const int k = 2 * p + half;
                for (int c = 0; c < kNumChannels; ++c) {
                    r[half * 4 + c] = V::flush(V::load(job.window[k * kNumChannels + c] + f)); // the comb's output
                    sum[c] = V::add(sum[c], r[half * 4 + c]);
                }
                if (mixing)
                    scatterChannels<V>(sum, scatter, oneMinusScatter);
            }
            transpose8(r);
        }
        for (int c = 0; c < kNumChannels; ++c)
            V::store(job.sum[c] + f, sum[c]);

        // feed[j]: the four channels' feeds of frame f + j, in both halves;
        // with the W method they are one value.
        __m256 feed[8];
        if (!job.aFormat) {
            for (int j = 0; j < 8; ++j)
                feed[j] = _mm256_broadcast_ss(job.feed[0] + f + j);
        } else {
            __m256 rows[kNumChannels];
            for (int c = 0; c < kNumChannels; ++c)
                rows[c] = V::load(job.feed[c] + f);
            transpose4InHalves(rows); // rows[j]: frame f + j | frame f + 4 + j
            for (int j = 0; j < 4; ++j) {
                feed[j] = _mm256_permute2f128_ps(rows[j], rows[j], 0x00);
                feed[4 + j] = _mm256_permute2f128_ps(rows[j], rows[j], 0x11);
            }
        }
        if (f + 8 == to)
            for (int p = 0; p < kPairs; ++p)
                _mm256_storeu_ps(job.lastCombOutput[2 * p], lanes[p][7]);
        for (int j = 0; j < 8; ++j) {
            for (int p = 0; p < kPairs; ++p) {
                lanes[p][j] = combs.step(p, lanes[p][j], feed[j]);
            }
        }

        for (int p = 0; p < kPairs; ++p) {
            __m256 (&r)[8] = lanes[p];
            transpose8(r);
            for (int half = 0; half < 2; ++half)
                for (int c = 0; c < kNumChannels; ++c)
                    V::store(job.window[(2 * p + half) * kNumChannels + c] + f, r[half * 4 + c]);
        }
    }

    combs.storeState(job);
}

} // namespace

void processSubBlockAvx(FastKernelJob& job, int frames)
{
    // Eight frames per register where the run allows, four for the rest.
    const int wide = frames & ~7;
    convertInputsAndFeed<Vec8>(job, 0, wide);
    if (wide < frames)
        convertInputsAndFeed<Vec4>(job, wide, frames);
    combBank(job, 0, wide);
    if (wide < frames)
        combBankByFour(job, wide, frames);
    allpassChainAndOutput<Vec8>(job, 0, wide);
    if (wide < frames)
        allpassChainAndOutput<Vec4>(job, wide, frames);
}

} // namespace halvorin
