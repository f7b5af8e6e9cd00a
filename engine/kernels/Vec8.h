#pragma once

// Eight lanes in an AVX register (no AVX2, no FMA): included only by kernel
// files compiled for AVX or wider.

#include "Vec4.h"

#include <immintrin.h>

namespace halvorin {
namespace {

struct Vec8 : LinePerRegister<Vec8, 8> {
    using Reg = __m256;
    using Mask = __m256;
    using Narrower = Vec4;
    static constexpr int kWidth = 8;

    static Reg load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, Reg v) { _mm256_storeu_ps(p, v); }
    static Reg broadcast(float x) { return _mm256_set1_ps(x); }
    static Reg broadcastFrom(const float* p) { return _mm256_broadcast_ss(p); }
    static Reg zero() { return _mm256_setzero_ps(); }
    static Reg add(Reg a, Reg b) { return _mm256_add_ps(a, b); }
    static Reg sub(Reg a, Reg b) { return _mm256_sub_ps(a, b); }
    static Reg mul(Reg a, Reg b) { return _mm256_mul_ps(a, b); }
    static float lastLane(Reg v) { return Vec4::lastLane(_mm256_extractf128_ps(v, 1)); }

    static Mask insane(Reg v) // as Vec4::insane; NLE_UQ is true for NaN
    {
        const Reg magnitude = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
        return _mm256_cmp_ps(magnitude, _mm256_set1_ps(kRunawayMagnitude), _CMP_NLE_UQ);
    }
    static Mask noLanes() { return _mm256_setzero_ps(); }
    static Mask either(Mask a, Mask b) { return _mm256_or_ps(a, b); }
    static bool anyLane(Mask mask) { return _mm256_movemask_ps(mask) != 0; }
    static Reg nonFiniteAsSilence(Reg v) // as Vec4::nonFiniteAsSilence
    {
        const Reg exponentBits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7f800000));
        return _mm256_andnot_ps(_mm256_cmp_ps(_mm256_and_ps(v, exponentBits), exponentBits, _CMP_EQ_OQ), v);
    }

    // As Vec4::flush. AVX has no 256-bit integer compare, so the exponent
    // field is compared as a float.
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
        return bothHalves(low, high);
    }

    static Reg bothHalves(__m128 low, __m128 high)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    }

    // Four rows transposed within each 128-bit half: in each half, r[c][j]
    // becomes r[j][c].
    static void transposeInHalves(Reg (&r)[4])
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

    // Eight rows of eight floats transposed in place: r[i][j] becomes r[j][i].
    static void transpose(Reg (&r)[8])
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

    // As Vec4::aFormatRows; a register holds two comb indices. All eight
    // feeds are formed at once: formed where they are used, they cost more
    // instructions here, where the feeds' registers are not what is short.
    using FeedRows = Reg[8];
    static void aFormatRows(const FastKernelJob& job, int f, FeedRows& feed)
    {
        Reg rows[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c)
            rows[c] = load(job.feed[c] + f);
        transposeInHalves(rows); // rows[j]: frame f + j | frame f + 4 + j
        for (int j = 0; j < 4; ++j) {
            feed[j] = _mm256_permute2f128_ps(rows[j], rows[j], 0x00);
            feed[4 + j] = _mm256_permute2f128_ps(rows[j], rows[j], 0x11);
        }
    }
    static Reg aFormatFeed(const FeedRows& feed, int j) { return feed[j]; }

    // The comb bank flushes each new state where it is made (see
    // Vec16::flushedProducts): the and-not per product that would take the
    // flush off the chain cost 3 % more instructions for 0-3 % of time, the
    // four groups' chains already keeping the processor busy.
    static constexpr bool kFlushInProducts = false;
};

} // namespace
} // namespace halvorin
