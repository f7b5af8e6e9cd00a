#pragma once

// Sixteen lanes in an AVX-512 register (AVX-512F alone): included only by
// kernel files compiled for AVX-512.

// GCC 12's AVX-512 header makes its "undefined" registers by initialising
// them from themselves, which its own -Wuninitialized reports wherever they
// are inlined: silenced for the header's lines alone, before anything else
// includes it (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include "Vec8.h"

namespace halvorin {
namespace {

// Lane indices for _mm512_permutex2var_ps, which takes lanes 0-15 from its
// first register and 16-31 from its second.
inline __m512i indices(const int (&i)[16])
{
    return _mm512_setr_epi32(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12], i[13],
                             i[14], i[15]);
}

// Lines to groups, for frames 4h..4h+3 of four lines 4q..4q+3 held in two
// registers (lines 4q | 4q + 1, then 4q + 2 | 4q + 3): 4-lane group jj is
// frame 4h + jj of the four lines.
inline __m512i linesToGroups(int h)
{
    int i[16];
    for (int jj = 0; jj < 4; ++jj) {
        const int frame = 4 * h + jj;
        i[4 * jj] = frame;
        i[4 * jj + 1] = 8 + frame;
        i[4 * jj + 2] = 16 + frame;
        i[4 * jj + 3] = 24 + frame;
    }
    return indices(i);
}

// Groups back to lines, from the registers of frames 0-3 and 4-7: `pair` 0
// gives lines 4q | 4q + 1, 1 gives 4q + 2 | 4q + 3; frame j of line 4q + n
// is lane 4 (j % 4) + n of the register that holds frame j.
inline __m512i groupsToLines(int pair)
{
    int i[16];
    for (int half = 0; half < 2; ++half)
        for (int j = 0; j < 8; ++j)
            i[8 * half + j] = 16 * (j / 4) + 4 * (j % 4) + 2 * pair + half;
    return indices(i);
}

struct Vec16 {
    using Reg = __m512;
    using Mask = __mmask16; // one bit per flagged lane
    using Narrower = Vec8;
    static constexpr int kWidth = 16;

    static Reg load(const float* p) { return _mm512_loadu_ps(p); }
    static void store(float* p, Reg v) { _mm512_storeu_ps(p, v); }
    static Reg broadcast(float x) { return _mm512_set1_ps(x); }
    static Reg broadcastFrom(const float* p) { return _mm512_set1_ps(*p); }
    static Reg zero() { return _mm512_setzero_ps(); }
    static Reg add(Reg a, Reg b) { return _mm512_add_ps(a, b); }
    static Reg sub(Reg a, Reg b) { return _mm512_sub_ps(a, b); }
    static Reg mul(Reg a, Reg b) { return _mm512_mul_ps(a, b); }
    static float lastLane(Reg v) { return _mm512_cvtss_f32(_mm512_permutexvar_ps(_mm512_set1_epi32(15), v)); }

    static Mask insane(Reg v) // as Vec4::insane; NLE_UQ is true for NaN
    {
        const Reg magnitude = _mm512_castsi512_ps(
            _mm512_and_si512(_mm512_castps_si512(v), _mm512_set1_epi32(0x7fffffff)));
        return _mm512_cmp_ps_mask(magnitude, _mm512_set1_ps(kRunawayMagnitude), _CMP_NLE_UQ);
    }
    static Mask noLanes() { return 0; }
    static Mask either(Mask a, Mask b) { return static_cast<Mask>(a | b); }
    static bool anyLane(Mask mask) { return mask != 0; }
    // As Vec4::nonFiniteAsSilence, with an integer test: the lanes whose
    // exponent bits are not all set keep their value.
    static Reg nonFiniteAsSilence(Reg v)
    {
        const __m512i exponentBits = _mm512_set1_epi32(0x7f800000);
        const __mmask16 finite =
            _mm512_cmpneq_epi32_mask(_mm512_and_si512(_mm512_castps_si512(v), exponentBits), exponentBits);
        return _mm512_maskz_mov_ps(finite, v);
    }

    // As Vec4::flush: the lanes with any exponent bit set keep their value,
    // the others become +0.0; an integer bit test, so no float comparison
    // (and no processor mode) is involved.
    static Reg flush(Reg v)
    {
        const __mmask16 normal = _mm512_test_epi32_mask(_mm512_castps_si512(v), _mm512_set1_epi32(0x7f800000));
        return _mm512_maskz_mov_ps(normal, v);
    }

    // flush(s) * a and flush(s) * b, where a and b are +0 or positive and
    // finite (so that +0 * a is +0): multiplies zero-masked by one test of s,
    // which runs beside them instead of after the sum that makes s. The comb
    // bank, with only two groups' lowpass chains at this width, is bound by
    // their latency: flushed in the products, each new state is one test,
    // multiply and add from the next instead of also a zeroing move.
    static constexpr bool kFlushInProducts = true;
    static void flushedProducts(Reg s, Reg a, Reg b, Reg& sa, Reg& sb)
    {
        const __mmask16 normal = _mm512_test_epi32_mask(_mm512_castps_si512(s), _mm512_set1_epi32(0x7f800000));
        sa = _mm512_maskz_mul_ps(normal, s, a);
        sb = _mm512_maskz_mul_ps(normal, s, b);
    }

    static __m256 lowHalf(Reg v) { return _mm512_castps512_ps256(v); }
    static __m256 highHalf(Reg v) { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)); }
    static Reg bothHalves(__m256 low, __m256 high)
    {
        return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)),
                                                   _mm256_castps_pd(high), 1));
    }

    static Reg scaleInDouble(Reg v, double factor)
    {
        const __m512d f = _mm512_set1_pd(factor);
        const __m256 low = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(lowHalf(v)), f));
        const __m256 high = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(highHalf(v)), f));
        return bothHalves(low, high);
    }

    // The comb bank's form: eight frames of a pair of delay lines (the pair
    // of neighbouring lanes, channels c and c + 1 of one comb index) fill a
    // register; transposed, a register holds one frame of four comb indices,
    // four channels each.
    static constexpr int kCombFrames = 8;
    static constexpr int kLinesPerReg = 2;
    static Reg loadLines(float* const* lines, int f)
    {
        return bothHalves(_mm256_loadu_ps(lines[0] + f), _mm256_loadu_ps(lines[1] + f));
    }
    static void storeLines(float* const* lines, int f, Reg v)
    {
        _mm256_storeu_ps(lines[0] + f, lowHalf(v));
        _mm256_storeu_ps(lines[1] + f, highHalf(v));
    }

    // r[i] holds lines 2i and 2i + 1 (of sixteen), frames 0-7 each; becomes
    // r[j], frame j of the sixteen lines. First each pair of registers gives
    // the 4-lane groups (frame j of four lines) for its four lines and eight
    // frames, then a 4 x 4 transpose of those groups makes the frames.
    static void linesToFrames(Reg (&r)[kCombFrames])
    {
        Reg group[4][2]; // group[q][h]: lines 4q..4q+3, frames 4h..4h+3, a frame per 4-lane group
        for (int q = 0; q < 4; ++q)
            for (int h = 0; h < 2; ++h)
                group[q][h] = _mm512_permutex2var_ps(r[2 * q], linesToGroups(h), r[2 * q + 1]);
        for (int h = 0; h < 2; ++h) {
            Reg q[4] = {group[0][h], group[1][h], group[2][h], group[3][h]};
            transposeGroups(q);
            for (int jj = 0; jj < 4; ++jj)
                r[4 * h + jj] = q[jj];
        }
    }

    // The inverse of linesToFrames.
    static void framesToLines(Reg (&r)[kCombFrames])
    {
        Reg group[4][2];
        for (int h = 0; h < 2; ++h) {
            Reg q[4] = {r[4 * h], r[4 * h + 1], r[4 * h + 2], r[4 * h + 3]};
            transposeGroups(q);
            for (int n = 0; n < 4; ++n)
                group[n][h] = q[n];
        }
        for (int q = 0; q < 4; ++q)
            for (int pair = 0; pair < 2; ++pair)
                r[2 * q + pair] = _mm512_permutex2var_ps(group[q][0], groupsToLines(pair), group[q][1]);
    }

    // As Vec4::aFormatRows; rows[j] holds frame f + j | frame f + 4 + j, and
    // a register of feeds holds four comb indices.
    using FeedRows = __m256[kNumChannels];
    static void aFormatRows(const FastKernelJob& job, int f, FeedRows& rows)
    {
        for (int c = 0; c < kNumChannels; ++c)
            rows[c] = _mm256_loadu_ps(job.feed[c] + f);
        Vec8::transposeInHalves(rows);
    }
    static Reg aFormatFeed(const FeedRows& rows, int j)
    {
        const Reg both = _mm512_castps256_ps512(rows[j % 4]);
        return j < 4 ? _mm512_shuffle_f32x4(both, both, 0x00) : _mm512_shuffle_f32x4(both, both, 0x55);
    }

private:
    // Four registers seen as 4 x 4 matrices of 4-lane groups, transposed:
    // group n of q[m] becomes group m of q[n].
    static void transposeGroups(Reg (&q)[4])
    {
        const Reg u0 = _mm512_shuffle_f32x4(q[0], q[1], _MM_SHUFFLE(2, 0, 2, 0));
        const Reg u1 = _mm512_shuffle_f32x4(q[0], q[1], _MM_SHUFFLE(3, 1, 3, 1));
        const Reg u2 = _mm512_shuffle_f32x4(q[2], q[3], _MM_SHUFFLE(2, 0, 2, 0));
        const Reg u3 = _mm512_shuffle_f32x4(q[2], q[3], _MM_SHUFFLE(3, 1, 3, 1));
        q[0] = _mm512_shuffle_f32x4(u0, u2, _MM_SHUFFLE(2, 0, 2, 0));
        q[1] = _mm512_shuffle_f32x4(u1, u3, _MM_SHUFFLE(2, 0, 2, 0));
        q[2] = _mm512_shuffle_f32x4(u0, u2, _MM_SHUFFLE(3, 1, 3, 1));
        q[3] = _mm512_shuffle_f32x4(u1, u3, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

} // namespace
} // namespace halvorin
