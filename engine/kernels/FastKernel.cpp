#include "FastKernel.h"
#include "KernelScratch.h"
#include "WrappingRuns.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace halvorin {
namespace {

bool overlap(const float* a, const float* b, std::size_t count)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = count * sizeof(float);
    return x < y + bytes && y < x + bytes;
}

// The vectorised stages convert a whole run of input frames before mixing the
// outputs. That gives the frame-by-frame result when every buffer stands
// apart, or when output c is exactly input c; any other overlap goes to the
// reference kernel.
bool buffersAllowVectors(float* const* inputs, float* const* outputs, std::int32_t frames)
{
    const auto count = static_cast<std::size_t>(frames);
    const float* buffers[2 * kNumChannels];
    for (int c = 0; c < kNumChannels; ++c) {
        buffers[c] = inputs[c];
        buffers[kNumChannels + c] = outputs[c];
    }
    bool clash = false;
    for (int a = 0; a < 2 * kNumChannels; ++a) {
        for (int b = a + 1; b < 2 * kNumChannels; ++b) {
            const bool inPlacePair = b == a + kNumChannels && buffers[a] == buffers[b];
            clash |= !inPlacePair && overlap(buffers[a], buffers[b], count);
        }
    }
    return !clash;
}

// The verdict of buffersAllowVectors, kept for the buffers of the last block.
bool buffersAllowVectors(KernelScratch::BufferCheck& last, float* const* inputs, float* const* outputs,
                         std::int32_t frames)
{
    bool same = frames == last.frames;
    for (int c = 0; c < kNumChannels; ++c)
        same &= inputs[c] == last.inputs[c] && outputs[c] == last.outputs[c];
    if (same)
        return last.allowsVectors;
    for (int c = 0; c < kNumChannels; ++c) {
        last.inputs[c] = inputs[c];
        last.outputs[c] = outputs[c];
    }
    last.frames = frames;
    last.allowsVectors = buffersAllowVectors(inputs, outputs, frames);
    return last.allowsVectors;
}

constexpr int kWindows = FastKernelJob::kWindows;
static_assert(kWindows <= 64, "one bit per window");
static_assert(sizeof(float*) == sizeof(std::uint64_t), "window pointers are formed as 64-bit vector lanes");

// The read/write positions of every line during a block, in window-slot
// order, and what each sub-block derives from them. Four slots per vector:
// the positions move together, so the whole table is stepped in a few SSE2
// operations instead of one line at a time.
struct LinePositions {
    std::uint32_t* index; // kWindows, 16-byte aligned

    // Takes the lines' positions, as the frame-by-frame steps left them.
    // Each vector is assembled in registers and stored whole: a vector load
    // of four separate stores would stall the pass that reads it.
    void gather(const ReverbNetwork& m)
    {
        const auto store = [this](int slot, const DelayLine& c0, const DelayLine& c1, const DelayLine& c2,
                                  const DelayLine& c3) {
            _mm_store_si128(reinterpret_cast<__m128i*>(index + slot),
                            _mm_setr_epi32(static_cast<int>(c0.index), static_cast<int>(c1.index),
                                           static_cast<int>(c2.index), static_cast<int>(c3.index)));
        };
        for (int k = 0; k < kNumCombs; ++k)
            store(k * kNumChannels, m.combs[0][k].delayLine, m.combs[1][k].delayLine, m.combs[2][k].delayLine,
                  m.combs[3][k].delayLine);
        for (int s = 0; s < kNumAllpasses; ++s)
            store(FastKernelJob::kFirstAllpassWindow + s * kNumChannels, m.allpasses[0][s].delayLine,
                  m.allpasses[1][s].delayLine, m.allpasses[2][s].delayLine, m.allpasses[3][s].delayLine);
    }

    // Hands the positions back to the lines.
    void handBack(ReverbNetwork& m) const
    {
        for (int k = 0; k < kNumCombs; ++k)
            for (int c = 0; c < kNumChannels; ++c)
                m.combs[c][k].delayLine.index = index[k * kNumChannels + c];
        for (int s = 0; s < kNumAllpasses; ++s)
            for (int c = 0; c < kNumChannels; ++c)
                m.allpasses[c][s].delayLine.index = index[FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c];
    }

    // Points every window at its line's position for a run of `frames`
    // frames (never more than a line's length), moves every position on by
    // as much, as that many single steps would, and returns one bit per
    // window whose run passes its line's end. Such a run ends `index` samples
    // past the end, its new position. Positions and lengths are below 2^31,
    // so signed comparisons serve.
    std::uint64_t openAndAdvance(const KernelScratch::LineTable& lines, std::uint32_t frames, FastKernelJob& job)
    {
        const __m128i run = _mm_set1_epi32(static_cast<int>(frames));
        const __m128i zero = _mm_setzero_si128();
        std::uint64_t wrapping = 0;
        for (int w = 0; w < kWindows; w += 4) {
            auto* const slot = reinterpret_cast<__m128i*>(index + w);
            const __m128i position = _mm_load_si128(slot);
            const __m128i length = _mm_load_si128(reinterpret_cast<const __m128i*>(lines.length + w));
            const __m128i moved = _mm_add_epi32(position, run);
            const __m128i wraps = _mm_cmpgt_epi32(moved, length);
            const __m128i inside = _mm_cmpgt_epi32(length, moved);
            wrapping |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(wraps))) << w;
            _mm_store_si128(slot, _mm_sub_epi32(moved, _mm_andnot_si128(inside, length)));
            // buffer + position, two 64-bit pointers at a time.
            const __m128i bytes = _mm_slli_epi32(position, 2);
            const __m128i low = _mm_add_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lines.buffer + w)),
                                              _mm_unpacklo_epi32(bytes, zero));
            const __m128i high = _mm_add_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lines.buffer + w + 2)),
                                               _mm_unpackhi_epi32(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(job.window + w), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(job.window + w + 2), high);
        }
        return wrapping;
    }
};

// The elements' coefficients change only through the model's update (and
// init, which replaces the scratch), so the job keeps its lane-order copy
// until the next update.
void copyElementCoefficients(FastKernelJob& job, const ReverbNetwork& m)
{
    // +0 and the positive finite floats are the bit patterns below +infinity's.
    const auto plusZeroOrPositiveFinite = [](float x) { return std::bit_cast<std::uint32_t>(x) < 0x7f800000u; };
    bool maskable = true;
    for (int k = 0; k < kNumCombs; ++k) {
        for (int c = 0; c < kNumChannels; ++c) {
            const CombFilter& comb = m.combs[c][k];
            job.combDamp1[k][c] = comb.damp1;
            job.combDamp2[k][c] = comb.damp2;
            job.combFeedback[k][c] = comb.feedback;
            maskable &= plusZeroOrPositiveFinite(comb.damp1) && plusZeroOrPositiveFinite(comb.feedback);
        }
    }
    job.combProductsMaskable = maskable;
    for (int s = 0; s < kNumAllpasses; ++s)
        for (int c = 0; c < kNumChannels; ++c)
            job.allpassFeedback[s][c] = m.allpasses[c][s].feedback;

    const KernelScratch& scratch = *m.kernelScratch;
    for (int c = 0; c < kNumChannels; ++c) {
        job.feed[c] = scratch.feedRow(c);
        job.sum[c] = scratch.sumRow(c);
    }
}

void fillJob(FastKernelJob& job, ReverbNetwork& m, BlockForm form)
{
    std::uint64_t& copied = m.kernelScratch->copiedCoefficientUpdate();
    if (copied != m.coefficientUpdates) {
        copyElementCoefficients(job, m);
        copied = m.coefficientUpdates;
    }
    const DirectionalWeighting& g = m.weighting;
    const float cornerGains[8][3] = {
        {g.frontGain, g.leftGain, g.upGain},   {g.frontGain, g.rightGain, g.upGain},
        {g.backGain, g.leftGain, g.upGain},    {g.backGain, g.rightGain, g.upGain},
        {g.frontGain, g.leftGain, g.downGain}, {g.frontGain, g.rightGain, g.downGain},
        {g.backGain, g.leftGain, g.downGain},  {g.backGain, g.rightGain, g.downGain},
    };
    for (int k = 0; k < 8; ++k)
        job.cornerWeight[k] = ((0.5f * cornerGains[k][0]) * cornerGains[k][1]) * cornerGains[k][2];

    job.gain = m.gain;
    job.dry = m.dry;
    job.wet1 = m.wet1;
    job.wet2 = m.wet2;
    job.scatter = m.junction.coefficient;
    job.oneMinusScatter = 1.0f - m.junction.coefficient;
    job.aFormat = m.aFormat;
    job.form = form;
    job.sawInsane = false;
}

// The combs' lowpass states, into the job's lane order.
void takeFilterStores(FastKernelJob& job, const ReverbNetwork& m)
{
    for (int k = 0; k < kNumCombs; ++k)
        for (int c = 0; c < kNumChannels; ++c)
            job.filterStore[k][c] = m.combs[c][k].filterStore;
}

// Whether the positions and lowpass states that the scratch carries from
// the last block are still the elements' own; checked in debug builds.
[[maybe_unused]] bool carriedStateIsTheElements(const ReverbNetwork& m, const std::uint32_t* positions,
                                                 const FastKernelJob& job)
{
    bool same = true;
    for (int k = 0; k < kNumCombs; ++k) {
        for (int c = 0; c < kNumChannels; ++c) {
            const CombFilter& comb = m.combs[c][k];
            same &= comb.delayLine.index == positions[k * kNumChannels + c] &&
                    std::bit_cast<std::uint32_t>(comb.filterStore) == std::bit_cast<std::uint32_t>(job.filterStore[k][c]);
        }
    }
    for (int s = 0; s < kNumAllpasses; ++s)
        for (int c = 0; c < kNumChannels; ++c)
            same &= m.allpasses[c][s].delayLine.index ==
                    positions[FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c];
    return same;
}

// Whether every line still has the length and storage that the table took
// after init, and neither it nor its tail is shorter than a sub-block: what
// the driver relies on, checked in debug builds (the elements' setDelay is public).
[[maybe_unused]] bool linesAsRecorded(const ReverbNetwork& m, const KernelScratch::LineTable& lines,
                                      std::uint32_t runFrames)
{
    bool same = true;
    const auto check = [&](const DelayLine& line, int slot) {
        same &= line.length == lines.length[slot] && line.buffer.get() == lines.buffer[slot] &&
                line.length >= runFrames && line.tail >= runFrames;
    };
    for (int k = 0; k < kNumCombs; ++k)
        for (int c = 0; c < kNumChannels; ++c)
            check(m.combs[c][k].delayLine, k * kNumChannels + c);
    for (int s = 0; s < kNumAllpasses; ++s)
        for (int c = 0; c < kNumChannels; ++c)
            check(m.allpasses[c][s].delayLine, FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c);
    return same;
}

// A lane-order row of four channels handed to its elements' fields, one
// lane at a time brought down by a shuffle (left to itself the compiler
// spends about twice the instructions on it).
inline void storeLanes(const float (&row)[kNumChannels], float& c0, float& c1, float& c2, float& c3)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    _mm_store_ss(&c0, _mm_castsi128_ps(v));
    _mm_store_ss(&c1, _mm_castsi128_ps(_mm_shuffle_epi32(v, 1)));
    _mm_store_ss(&c2, _mm_castsi128_ps(_mm_shuffle_epi32(v, 2)));
    _mm_store_ss(&c3, _mm_castsi128_ps(_mm_shuffle_epi32(v, 3)));
}

} // namespace

bool fastProcess(BlockForm form, ReverbNetwork& m, float** inputs, float** outputs, std::int32_t frames,
                 SubBlockKernel subBlock)
{
    if (frames <= 0)
        return false;
    // Only init sets the delays, and it sizes the scratch's sub-block from
    // the shortest of them.
    KernelScratch& scratch = *m.kernelScratch;
    const std::uint32_t runFrames = scratch.framesPerSubBlock();
    if (runFrames == 0 || frames < 4 || m.junction.size != kNumChannels ||
        !buffersAllowVectors(scratch.lastBufferCheck(), inputs, outputs, frames))
        return referenceProcess(form, m, inputs, outputs, frames);

    // Every sub-block's run is no longer than every line, so no element
    // reads in it what it wrote in it, and a run wraps around its line's end
    // at most once; the line table is what init left.
    assert(linesAsRecorded(m, scratch.lineTable(), runFrames));

    FastKernelJob& job = scratch.subBlockJob();
    fillJob(job, m, form);

    // The length of the sub-block that starts at frame `at`: as long as the
    // delays allow, a multiple of 4 that fits in the rest of the block, or 0
    // when only the last 1-3 frames (the reference's) remain.
    const auto subBlockFramesFrom = [&](std::int32_t at) -> std::uint32_t {
        return frames - at >= 4 ? std::min(runFrames, static_cast<std::uint32_t>(frames - at) & ~3u) : 0u;
    };
    const KernelScratch::LineTable& lines = scratch.lineTable();
    LinePositions positions{scratch.carriedPositions()};
    if (!scratch.carriesElementState(m.outsideSteps)) {
        positions.gather(m);
        takeFilterStores(job, m);
    }
    assert(carriedStateIsTheElements(m, positions.index, job));
    WrappingRuns wrapping;
    std::int32_t done = 0;
    for (std::uint32_t n = subBlockFramesFrom(0); n != 0; n = subBlockFramesFrom(done)) {
        for (int c = 0; c < kNumChannels; ++c) {
            job.inputs[c] = inputs[c] + done;
            job.outputs[c] = outputs[c] + done;
        }
        wrapping.extend(positions.openAndAdvance(lines, n, job), lines, positions.index);
        subBlock(job, static_cast<int>(n));
        wrapping.fold();
        done += static_cast<std::int32_t>(n);
    }
    positions.handBack(m);

    // The elements' last values, which the frame-by-frame steps leave in
    // their fields, from the last frame of the last sub-block.
    for (int k = 0; k < kNumCombs; ++k) {
        storeLanes(job.filterStore[k], m.combs[0][k].filterStore, m.combs[1][k].filterStore,
                   m.combs[2][k].filterStore, m.combs[3][k].filterStore);
        storeLanes(job.lastCombOutput[k], m.combs[0][k].output, m.combs[1][k].output, m.combs[2][k].output,
                   m.combs[3][k].output);
    }
    for (int s = 0; s < kNumAllpasses; ++s) {
        storeLanes(job.lastBufferOutput[s], m.allpasses[0][s].bufferOutput, m.allpasses[1][s].bufferOutput,
                   m.allpasses[2][s].bufferOutput, m.allpasses[3][s].bufferOutput);
        storeLanes(job.lastAllpassOutput[s], m.allpasses[0][s].output, m.allpasses[1][s].output,
                   m.allpasses[2][s].output, m.allpasses[3][s].output);
    }

    scratch.carryElementState(m.outsideSteps);

    bool sawInsane = job.sawInsane;
    if (done < frames) {
        float* restInputs[kNumChannels];
        float* restOutputs[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c) {
            restInputs[c] = inputs[c] + done;
            restOutputs[c] = outputs[c] + done;
        }
        sawInsane |= referenceProcess(form, m, restInputs, restOutputs, frames - done);
    }
    return sawInsane;
}

} // namespace halvorin
