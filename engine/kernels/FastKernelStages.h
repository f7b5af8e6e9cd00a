#pragma once

// The frame-parallel stages of a vectorised sub-block, written once over a
// vector type V whose lanes hold consecutive frames. Included only by the
// instruction-set specific kernel files; everything here has internal linkage,
// so each of them gets its own copy compiled for its own instruction set.
//
// Every lane performs exactly the scalar operations of its frame, in the
// scalar order: the same products and sums rounded one by one, sums starting
// from +0, and the W scalings in double precision. A value computed once and
// used twice is the same rounded value the scalar code computes twice.

#include "FastKernelJob.h"
#include "ScatterChannels.h"

#include <cstddef>

namespace halvorin {
namespace {

// Boundary (W, Y, Z, X) to internal (W', X, Y, Z), written back into the
// inputs, and the channel feeds of the comb bank (one row for the W method,
// where every channel's feed is the same). A non-finite sample is judged
// insane as it was read, then read as silence.
template <class V>
void convertInputsAndFeed(FastKernelJob& job, int from, int to)
{
    using Reg = typename V::Reg;
    const Reg gain = V::broadcast(job.gain);
    const Reg half = V::broadcast(0.5f);
    typename V::Mask seen = V::noLanes();
    for (int f = from; f < to; f += V::kWidth) {
        const Reg wRead = V::load(job.inputs[0] + f);
        const Reg yRead = V::load(job.inputs[1] + f);
        const Reg zRead = V::load(job.inputs[2] + f);
        const Reg xRead = V::load(job.inputs[3] + f);
        seen = V::either(seen, V::either(V::either(V::insane(wRead), V::insane(yRead)),
                                         V::either(V::insane(zRead), V::insane(xRead))));
        const Reg y = V::nonFiniteAsSilence(yRead);
        const Reg z = V::nonFiniteAsSilence(zRead);
        const Reg x = V::nonFiniteAsSilence(xRead);
        const Reg w = V::scaleInDouble(V::nonFiniteAsSilence(wRead), kInvSqrt2);
        V::store(job.inputs[0] + f, w);
        V::store(job.inputs[1] + f, x);
        V::store(job.inputs[2] + f, y);
        V::store(job.inputs[3] + f, z);

        if (job.aFormat) {
            const Reg xw = V::add(x, w);
            const Reg wx = V::sub(w, x);
            V::store(job.feed[0] + f, V::mul(V::mul(V::add(V::add(xw, y), z), half), gain));
            V::store(job.feed[1] + f, V::mul(V::mul(V::sub(V::sub(xw, y), z), half), gain));
            V::store(job.feed[2] + f, V::mul(V::mul(V::sub(V::add(wx, y), z), half), gain));
            V::store(job.feed[3] + f, V::mul(V::mul(V::add(V::sub(wx, y), z), half), gain));
        } else {
            V::store(job.feed[0] + f, V::mul(w, gain));
        }
    }
    job.sawInsane |= V::anyLane(seen);
}

// What the output stage broadcasts once per call.
template <class V>
struct OutputConstants {
    using Reg = typename V::Reg;
    explicit OutputConstants(const FastKernelJob& job)
        : scatter(V::broadcast(job.scatter)), oneMinusScatter(V::broadcast(job.oneMinusScatter)),
          half(V::broadcast(0.5f)), quarter(V::broadcast(0.25f)), dry(V::broadcast(job.dry)),
          wetGain{V::broadcast(job.wet1), V::broadcast(job.wet2), V::broadcast(job.wet2), V::broadcast(job.wet2)}
    {
        for (int s = 0; s < kNumAllpasses; ++s)
            for (int c = 0; c < kNumChannels; ++c)
                allpassFeedback[s][c] = V::broadcast(job.allpassFeedback[s][c]);
        for (int k = 0; k < 8; ++k)
            weight[k] = V::broadcast(job.cornerWeight[k]);
    }

    Reg scatter, oneMinusScatter, half, quarter, dry;
    Reg wetGain[kNumChannels];
    Reg allpassFeedback[kNumAllpasses][kNumChannels];
    Reg weight[8];
};

// The allpass chain on the comb sums of one vector of frames. With kCapture,
// the allpasses' values of the vector's last frame are kept for their fields.
template <class V, BlockForm kForm, bool kCapture>
[[gnu::always_inline]] inline void allpassVector(FastKernelJob& job, int f, const OutputConstants<V>& constants,
                                                 typename V::Reg (&a)[kNumChannels])
{
    using Reg = typename V::Reg;
    for (int c = 0; c < kNumChannels; ++c)
        a[c] = V::load(job.sum[c] + f);

    // The same frame offset, but one the compiler cannot prove equal to f:
    // otherwise it adds f to each window pointer once for its read and
    // write, where indexed addressing costs no instruction at all.
    std::ptrdiff_t writeOffset = f;
    asm("" : "+r"(writeOffset));

    for (int s = 0; s < kNumAllpasses; ++s) {
        for (int c = 0; c < kNumChannels; ++c) {
            float* const window = job.window[FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c];
            const Reg bufferOutput = V::flush(V::load(window + f));
            V::store(window + writeOffset, V::add(V::mul(bufferOutput, constants.allpassFeedback[s][c]), a[c]));
            a[c] = V::sub(bufferOutput, a[c]);
            if constexpr (kCapture) {
                job.lastBufferOutput[s][c] = V::lastLane(bufferOutput);
                job.lastAllpassOutput[s][c] = V::lastLane(a[c]);
            }
        }
        if constexpr (kForm == BlockForm::Replace) // mixing, the junction ran in the comb bank
            scatterChannels<V>(a, constants.scatter, constants.oneMinusScatter);
    }
}

// Recombination, weighting, the dry/wet mix and the conversion back to the
// boundary order, for one vector of frames. `seen` gathers the insane lanes of
// the outputs written.
template <class V, BlockForm kForm, bool kAFormat>
[[gnu::always_inline]] inline void mixVector(FastKernelJob& job, int f, const OutputConstants<V>& constants,
                                             const typename V::Reg (&a)[kNumChannels], typename V::Mask& seen)
{
    using Reg = typename V::Reg;
    Reg b[kNumChannels];
    if constexpr (kAFormat) {
        const Reg sum01 = V::add(a[0], a[1]);
        const Reg difference01 = V::sub(a[0], a[1]);
        b[0] = V::mul(V::add(V::add(sum01, a[2]), a[3]), constants.half);
        b[1] = V::mul(V::sub(V::sub(sum01, a[2]), a[3]), constants.half);
        b[2] = V::mul(V::sub(V::add(difference01, a[2]), a[3]), constants.half);
        b[3] = V::mul(V::add(V::sub(difference01, a[2]), a[3]), constants.half);
    } else {
        for (int c = 0; c < kNumChannels; ++c)
            b[c] = a[c];
    }

    // Directional weighting: corner signal ((W' +- X) +- Y) +- Z in the
    // weighting's corner order (the sign products are exact, so adding or
    // subtracting is the same operation), each partial sum shared.
    {
        const Reg wPlusX = V::add(b[0], b[1]);
        const Reg wMinusX = V::sub(b[0], b[1]);
        const Reg fl = V::add(wPlusX, b[2]);  // front-left
        const Reg fr = V::sub(wPlusX, b[2]);  // front-right
        const Reg bl = V::add(wMinusX, b[2]); // back-left
        const Reg br = V::sub(wMinusX, b[2]); // back-right
        const Reg corner[8] = {V::add(fl, b[3]), V::add(fr, b[3]), V::add(bl, b[3]), V::add(br, b[3]),
                               V::sub(fl, b[3]), V::sub(fr, b[3]), V::sub(bl, b[3]), V::sub(br, b[3])};
        constexpr bool frontCorner[8] = {true, true, false, false, true, true, false, false};
        constexpr bool leftCorner[8] = {true, false, true, false, true, false, true, false};
        constexpr bool upCorner[8] = {true, true, true, true, false, false, false, false};
        Reg sumW = V::zero(), sumX = V::zero(), sumY = V::zero(), sumZ = V::zero();
        for (int n = 0; n < 8; ++n) {
            const Reg d = V::mul(corner[n], constants.weight[n]);
            sumW = V::add(sumW, d);
            sumX = frontCorner[n] ? V::add(sumX, d) : V::sub(sumX, d);
            sumY = leftCorner[n] ? V::add(sumY, d) : V::sub(sumY, d);
            sumZ = upCorner[n] ? V::add(sumZ, d) : V::sub(sumZ, d);
        }
        b[0] = V::mul(constants.quarter, sumW);
        b[1] = V::mul(constants.quarter, sumX);
        b[2] = V::mul(constants.quarter, sumY);
        b[3] = V::mul(constants.quarter, sumZ);
    }

    // Every load of this frame happens before any store, so an output
    // buffer may be its own input buffer.
    Reg m[kNumChannels];
    for (int c = 0; c < kNumChannels; ++c)
        m[c] = V::add(V::mul(V::load(job.inputs[c] + f), constants.dry), V::mul(b[c], constants.wetGain[c]));
    if constexpr (kForm == BlockForm::Mix)
        for (int c = 0; c < kNumChannels; ++c)
            m[c] = V::add(m[c], V::load(job.outputs[c] + f));
    const Reg w = V::scaleInDouble(m[0], kSqrt2);
    seen = V::either(seen, V::either(V::either(V::insane(w), V::insane(m[1])), V::either(V::insane(m[2]), V::insane(m[3]))));
    V::store(job.outputs[0] + f, w);
    V::store(job.outputs[1] + f, m[2]);
    V::store(job.outputs[2] + f, m[3]);
    V::store(job.outputs[3] + f, m[1]);
}

template <class V, BlockForm kForm, bool kAFormat>
void allpassChainAndOutputIn(FastKernelJob& job, int from, int to)
{
    using Reg = typename V::Reg;
    const OutputConstants<V> constants(job);
    typename V::Mask seen = V::noLanes();
    const int last = to - V::kWidth;
    // The allpass chain of one vector runs beside the weighting and mix of
    // the one before: each is a long chain of dependent operations, and two
    // independent ones keep the processor busy.
    // The last vector keeps the allpasses' values for their fields.
    const auto allpasses = [&](int f, Reg (&a)[kNumChannels]) {
        if (f == last)
            allpassVector<V, kForm, true>(job, f, constants, a);
        else
            allpassVector<V, kForm, false>(job, f, constants, a);
    };
    Reg a[kNumChannels];
    allpasses(from, a);
    for (int f = from; f < last; f += V::kWidth) {
        Reg ahead[kNumChannels];
        allpasses(f + V::kWidth, ahead);
        mixVector<V, kForm, kAFormat>(job, f, constants, a, seen);
        for (int c = 0; c < kNumChannels; ++c)
            a[c] = ahead[c];
    }
    mixVector<V, kForm, kAFormat>(job, last, constants, a, seen);
    job.sawInsane |= V::anyLane(seen);
}

// The output stage over frames [from, to).
template <class V>
void allpassChainAndOutput(FastKernelJob& job, int from, int to)
{
    if (from >= to)
        return;
    if (job.form == BlockForm::Mix) {
        if (job.aFormat)
            allpassChainAndOutputIn<V, BlockForm::Mix, true>(job, from, to);
        else
            allpassChainAndOutputIn<V, BlockForm::Mix, false>(job, from, to);
    } else {
        if (job.aFormat)
            allpassChainAndOutputIn<V, BlockForm::Replace, true>(job, from, to);
        else
            allpassChainAndOutputIn<V, BlockForm::Replace, false>(job, from, to);
    }
}

} // namespace
} // namespace halvorin
