#pragma once

// The comb bank of a vectorised sub-block, written once over a vector type V
// (Vec4, Vec8, Vec16) and its comb form: V::kCombFrames frames per step,
// V::kLinesPerReg delay lines per register.
//
// The frame-parallel work (reading and flushing the delay lines, the channel
// sums, the junction when mixing) has the step's frames of kLinesPerReg lines
// in a register. For the lowpass recurrence, the one true frame-to-frame
// dependency, each group of V::kWidth combs (in the coefficients' lane order:
// comb index, then channel) is transposed so that a register holds one frame
// of the group's combs. The groups step side by side, frame by frame, so
// several independent chains are always in flight; then each group is
// transposed back and written to its delay lines. The form and the method
// stay run-time branches, taken the same way all block: made template
// arguments, they saved 1-1.5 % of the instructions on AVX but ran 1-2 %
// slower replacing and 1-6 % slower mixing, timed side by side in one
// process. Run group after group, each from its lines to its lines, the
// AVX bank needed 3 % fewer instructions (no lane registers waiting in
// memory) but ran 5-15 % slower: the processor then no longer overlaps the
// groups' chains. Every loop inside a step is unrolled by pragma: left to
// itself, GCC keeps the larger of them rolled and the lane arrays in memory.

#include "FastKernelJob.h"
#include "ScatterChannels.h"
#include "WidthSteps.h"

#include <cstddef>

namespace halvorin {
namespace {

// The comb bank's channel sums with the junction after each comb index, for
// kVectors vectors of frames from f at the stage width W: the delay lines
// read and flushed as the comb bank reads them, for the sums alone. The
// junctions make each vector's sums one long chain of dependent operations;
// the vectors' chains run side by side.
template <class W, std::size_t kVectors>
[[gnu::always_inline]] inline void mixedCombSumsAt(FastKernelJob& job, int f, typename W::Reg scatter,
                                                   typename W::Reg oneMinusScatter)
{
    using Reg = typename W::Reg;
    Reg sum[kVectors][kNumChannels];
    for (auto& vector : sum)
        for (Reg& s : vector)
            s = W::zero();
    // Unrolled, as the comb bank's own loops: left rolled, GCC walks the
    // window pointers with a counter of its own.
#pragma GCC unroll 8
    for (int k = 0; k < kNumCombs; ++k) {
        for (std::size_t v = 0; v < kVectors; ++v)
            for (int c = 0; c < kNumChannels; ++c)
                sum[v][c] = W::add(sum[v][c], W::flush(W::load(job.window[k * kNumChannels + c] + f + static_cast<int>(v) * W::kWidth)));
        for (auto& vector : sum)
            scatterChannels<W>(vector, scatter, oneMinusScatter);
    }
    for (std::size_t v = 0; v < kVectors; ++v)
        for (int c = 0; c < kNumChannels; ++c)
            W::store(job.sum[c] + f + static_cast<int>(v) * W::kWidth, sum[v][c]);
}

// The same over frames [from, to), two vectors at a time where they fit.
template <class W>
void mixedCombSums(FastKernelJob& job, int from, int to)
{
    const auto scatter = W::broadcast(job.scatter);
    const auto oneMinusScatter = W::broadcast(job.oneMinusScatter);
    int f = from;
    for (; f + 2 * W::kWidth <= to; f += 2 * W::kWidth)
        mixedCombSumsAt<W, 2>(job, f, scatter, oneMinusScatter);
    for (; f < to; f += W::kWidth)
        mixedCombSumsAt<W, 1>(job, f, scatter, oneMinusScatter);
}

template <class V>
class CombBank {
public:
    using Reg = typename V::Reg;
    static constexpr int kFrames = V::kCombFrames;
    static constexpr int kLanes = V::kWidth;
    static constexpr int kLinesPerReg = V::kLinesPerReg;
    static constexpr int kGroups = kNumCombs * kNumChannels / kLanes;
    static constexpr int kSums = kNumChannels / kLinesPerReg; // registers of channel sums
    static_assert(kFrames * kLinesPerReg == kLanes, "a group's lines fill its frame registers");
    // Mixing with two lines to a register, the channel sums run apart.
    static constexpr bool kSumsInPassOfTheirOwn = kLinesPerReg > 1;

    // Frames [from, to), a multiple of kFrames.
    static void run(FastKernelJob& job, int from, int to)
    {
        const bool mixing = job.form == BlockForm::Mix;
        // Mixing, the junction after each comb index makes the channel sums
        // one long chain of dependent operations per step; where the
        // register holds two lines, a pass of its own runs the sums at the
        // full width (twice the frames per chain) instead.
        const bool sumsApart = mixing && kSumsInPassOfTheirOwn;
        if (sumsApart)
            acrossWidths<V, StageStep>(from, to, [&]<class W>(int a, int b) { mixedCombSums<W>(job, a, b); });
        const bool aFormat = job.aFormat;
        const Reg scatter = V::broadcast(job.scatter);
        const Reg oneMinusScatter = V::broadcast(job.oneMinusScatter);
        const bool maskable = V::kFlushInProducts && job.combProductsMaskable;
        Coefficients coefficients;
        Reg state[kGroupRegs], damped[kGroupRegs];
#pragma GCC unroll 32
        for (int g = 0; g < kGroups; ++g) {
            state[g] = V::load(group(job.filterStore, g)); // flushed
            coefficients.damp1[g] = V::load(group(job.combDamp1, g));
            coefficients.damp2[g] = V::load(group(job.combDamp2, g));
            coefficients.feedback[g] = V::load(group(job.combFeedback, g));
            damped[g] = V::mul(state[g], coefficients.damp1[g]);
        }

        for (int f = from; f < to; f += kFrames) {
            Reg lanes[kGroupRegs][kFrameRegs]; // per group: first its lines' frames, then frame by frame
            Reg sum[kSumRegs];
#pragma GCC unroll 32
            for (Reg& s : sum)
                s = V::zero();
#pragma GCC unroll 32
            for (int g = 0; g < kGroups; ++g) {
#pragma GCC unroll 32
                for (int i = 0; i < kFrames; ++i) {
                    lanes[g][i] = V::flush(V::loadLines(&job.window[lineOf(g, i)], f)); // the combs' outputs
                    if (sumsApart)
                        continue;
                    sum[i % kSums] = V::add(sum[i % kSums], lanes[g][i]);
                    if constexpr (!kSumsInPassOfTheirOwn) // then a register holds one channel's sum
                        if (mixing && i % kSums == kSums - 1) // after each comb index
                            scatterChannels<V>(sum, scatter, oneMinusScatter);
                }
                V::linesToFrames(lanes[g]);
            }
#pragma GCC unroll 32
            for (int q = 0; q < kSums; ++q)
                if (!sumsApart)
                    V::storeLines(&job.sum[q * kLinesPerReg], f, sum[q]);

            typename V::FeedRows rows;
            if (aFormat)
                V::aFormatRows(job, f, rows);
            if (f + kFrames == to)
#pragma GCC unroll 32
                for (int g = 0; g < kGroups; ++g)
                    V::store(group(job.lastCombOutput, g), lanes[g][kFrames - 1]);
            if (aFormat) {
                lowpassAndFeed(lanes, state, damped, coefficients, maskable,
                               [&](int j) { return V::aFormatFeed(rows, j); });
            } else { // with the W method every comb of a frame has the same feed
                const float* const feed = job.feed[0] + f;
                lowpassAndFeed(lanes, state, damped, coefficients, maskable,
                               [&](int j) { return V::broadcastFrom(feed + j); });
            }

#pragma GCC unroll 32
            for (int g = 0; g < kGroups; ++g) {
                V::framesToLines(lanes[g]);
#pragma GCC unroll 32
                for (int i = 0; i < kFrames; ++i)
                    V::storeLines(&job.window[lineOf(g, i)], f, lanes[g][i]);
            }
        }

#pragma GCC unroll 32
        for (int g = 0; g < kGroups; ++g)
            V::store(group(job.filterStore, g), V::flush(state[g]));
    }

private:
    // The same counts as array bounds.
    static constexpr auto kGroupRegs = static_cast<std::size_t>(kGroups);
    static constexpr auto kFrameRegs = static_cast<std::size_t>(kFrames);
    static constexpr auto kSumRegs = static_cast<std::size_t>(kSums);

    struct Coefficients {
        Reg damp1[kGroupRegs], damp2[kGroupRegs], feedback[kGroupRegs];
    };

    // The lowpass recurrence over the step's frames, group beside group, and
    // each comb's new line value: lanes[g][j], comb outputs of frame j on
    // entry, becomes what goes back into the lines. feedOf(j) gives every
    // comb's feed of frame j, formed where it is used: held for the whole
    // step, the feeds would take registers the lanes need. What passes from
    // frame to frame is `damped`, the flushed state times damp1, so that no
    // other register stays live from step to step; `state` is the last
    // frame's state, unflushed with maskable products (the flush then
    // moves off the chain, into the products), flushed otherwise.
    template <class FeedOf>
    [[gnu::always_inline]] static void lowpassAndFeed(Reg (&lanes)[kGroupRegs][kFrameRegs], Reg (&state)[kGroupRegs],
                                                      Reg (&damped)[kGroupRegs], const Coefficients& k,
                                                      bool maskable, FeedOf feedOf)
    {
        if constexpr (V::kFlushInProducts) {
            if (maskable) {
#pragma GCC unroll 32
                for (int j = 0; j < kFrames; ++j) {
#pragma GCC unroll 32
                    for (int g = 0; g < kGroups; ++g) {
                        state[g] = V::add(V::mul(lanes[g][j], k.damp2[g]), damped[g]);
                        Reg fedBack;
                        V::flushedProducts(state[g], k.damp1[g], k.feedback[g], damped[g], fedBack);
                        lanes[g][j] = V::add(fedBack, feedOf(j));
                    }
                }
                return;
            }
        }
#pragma GCC unroll 32
        for (int j = 0; j < kFrames; ++j) {
#pragma GCC unroll 32
            for (int g = 0; g < kGroups; ++g) {
                state[g] = V::flush(V::add(V::mul(lanes[g][j], k.damp2[g]), damped[g]));
                damped[g] = V::mul(state[g], k.damp1[g]);
                lanes[g][j] = V::add(V::mul(state[g], k.feedback[g]), feedOf(j));
            }
        }
    }

    // The lane-order values of group g in a row of every comb.
    static float* group(float (&row)[kNumCombs][kNumChannels], int g) { return row[g * kLanes / kNumChannels]; }

    // The first of the lines (comb windows, in lane order) of register i of group g.
    static constexpr int lineOf(int g, int i) { return (g * kFrames + i) * kLinesPerReg; }
};

} // namespace
} // namespace halvorin
