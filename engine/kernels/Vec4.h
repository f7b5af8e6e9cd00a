#pragma once

// Four lanes in an SSE register: the vector type of the baseline kernel, and
// the narrowest width of the wider ones, which finish a sub-block with it.
// Everything here has internal linkage, so each instruction-set specific
// kernel file compiles its own copy for its own instruction set.

#include "FastKernelJob.h"
#include "LinePerRegister.h"
#include "SampleScreen.h"

#include <emmintrin.h>

namespace halvorin {
namespace {

struct Vec4 : LinePerRegister<Vec4, 4> {
    using Reg = __m128;
    using Mask = __m128; // all bits set in a flagged lane
    using Narrower = void;
    static constexpr int kWidth = 4;

    static Reg load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, Reg v) { _mm_storeu_ps(p, v); }
    static Reg broadcast(float x) { return _mm_set1_ps(x); }
    static Reg broadcastFrom(const float* p) { return _mm_set1_ps(*p); }
    static Reg zero() { return _mm_setzero_ps(); }
    static Reg add(Reg a, Reg b) { return _mm_add_ps(a, b); }
    static Reg sub(Reg a, Reg b) { return _mm_sub_ps(a, b); }
    static Reg mul(Reg a, Reg b) { return _mm_mul_ps(a, b); }
    static float lastLane(Reg v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }

    // The lanes that isInsane flags: the magnitude is not at most
    // kRunawayMagnitude, which holds for NaN too. A subnormal is sane
    // whether or not the processor reads it as zero.
    static Mask insane(Reg v)
    {
        const Reg magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
        return _mm_cmpnle_ps(magnitude, _mm_set1_ps(kRunawayMagnitude));
    }
    static Mask noLanes() { return _mm_setzero_ps(); }
    static Mask either(Mask a, Mask b) { return _mm_or_ps(a, b); }
    static bool anyLane(Mask mask) { return _mm_movemask_ps(mask) != 0; }

    // As nonFiniteAsSilence: a lane whose eight exponent bits are all set
    // (an infinity or a NaN) becomes +0.0. The exponent field alone, compared
    // as a float, is +infinity exactly then, and never a NaN.
    static Reg nonFiniteAsSilence(Reg v)
    {
        const Reg exponentBits = _mm_castsi128_ps(_mm_set1_epi32(0x7f800000));
        return _mm_andnot_ps(_mm_cmpeq_ps(_mm_and_ps(v, exponentBits), exponentBits), v);
    }

    // A value whose eight exponent bits are all clear (zero or subnormal)
    // becomes +0.0; everything else, infinities and NaNs included, passes.
    // The exponent field is isolated with a bit mask and compared as a float,
    // which keeps the value in the float domain: with the sign and mantissa
    // cleared it is +0.0 exactly when all eight exponent bits are clear, and
    // a power of two or infinity otherwise (never a subnormal or a NaN, so
    // the comparison does not depend on the processor's modes).
    static Reg flush(Reg v)
    {
        const Reg exponent = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7f800000)));
        return _mm_and_ps(_mm_cmpneq_ps(exponent, _mm_setzero_ps()), v);
    }

    // float(double(v) * factor) lane by lane: widening is exact, then one
    // double product and one rounding to float, as in the scalar code.
    static Reg scaleInDouble(Reg v, double factor)
    {
        const __m128d f = _mm_set1_pd(factor);
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(v), f));
        const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), f));
        return _mm_movelh_ps(low, high);
    }

    // Four rows of four floats transposed in place: r[c][j] becomes r[j][c].
    static void transpose(Reg (&r)[4])
    {
        const __m128 t0 = _mm_unpacklo_ps(r[0], r[1]);
        const __m128 t1 = _mm_unpacklo_ps(r[2], r[3]);
        const __m128 t2 = _mm_unpackhi_ps(r[0], r[1]);
        const __m128 t3 = _mm_unpackhi_ps(r[2], r[3]);
        r[0] = _mm_movelh_ps(t0, t1);
        r[1] = _mm_movehl_ps(t1, t0);
        r[2] = _mm_movelh_ps(t2, t3);
        r[3] = _mm_movehl_ps(t3, t2);
    }

    // The A-format method's comb feeds of a step's frames f, f + 1, ...:
    // aFormatRows loads and arranges them once per step, aFormatFeed(rows, j)
    // is every comb's feed of frame f + j in lane order (here the four
    // channels), formed where it is used so that the feeds of a step need
    // not all wait in registers.
    using FeedRows = Reg[kNumChannels];
    static void aFormatRows(const FastKernelJob& job, int f, FeedRows& rows)
    {
        for (int c = 0; c < kNumChannels; ++c)
            rows[c] = load(job.feed[c] + f);
        transpose(rows);
    }
    static Reg aFormatFeed(const FeedRows& rows, int j) { return rows[j]; }

    // Whether the comb bank may take the flush of its states into their
    // products (see Vec16::flushedProducts). Not here: with eight groups'
    // chains side by side the four-lane bank waits on issue, not on their
    // latency, and a mask per product would only add instructions.
    static constexpr bool kFlushInProducts = false;
};

} // namespace
} // namespace halvorin
