#include "FastKernel.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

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

// A pointer p such that p + f addresses frame f's sample, for the frames
// from `offset` on. It may lie outside the buffer (only p + f is ever
// dereferenced), so it is formed by integer arithmetic.
float* shifted(float* base, std::uint32_t offset)
{
    return reinterpret_cast<float*>(reinterpret_cast<std::uintptr_t>(base) - offset * sizeof(float));
}

// The bookkeeping below runs for every window of every sub-block, and which
// windows wrap changes from one sub-block to the next, a pattern branch
// prediction cannot follow. So the pass over all windows only notes the
// wrapping ones in a bit mask, the few of them are visited through it, and
// their switches are chosen with selects and counts rather than branches.

// A window whose run wraps inside a vector of frames: that vector is served
// from a staged copy of its samples.
struct StagedVector {
    DelayLine* line;
    std::uint32_t start; // the vector's first frame
    int slot;
};

// Frame f of the run on `line` is sample index + f, or f - beforeEnd once
// past the end of the line.
inline float& frameOf(const DelayLine& line, std::uint32_t f)
{
    const std::uint32_t beforeEnd = line.length - line.index;
    return line.buffer[f < beforeEnd ? line.index + f : f - beforeEnd];
}

constexpr int kWindows = (kNumCombs + kNumAllpasses) * kNumChannels;
static_assert(kWindows <= 64, "one bit per window");

// Switches and staged vectors of one sub-block.
struct WindowPlan {
    std::uint64_t wrapping = 0;  // one bit per window whose run wraps
    FastKernelJob::WindowSwitch combSwitches[2 * kNumCombs * kNumChannels + 2];
    FastKernelJob::WindowSwitch allpassSwitches[2 * kNumAllpasses * kNumChannels + 2];
    int combCount = 0;
    int allpassCount = 0;
    StagedVector staged[kWindows];
    int stagedCount = 0;
};

// The delay line of window `slot`.
inline DelayLine& delayLineOf(ReverbModel& m, int slot)
{
    if (slot < FastKernelJob::kFirstAllpassWindow)
        return m.combs[slot % kNumChannels][slot / kNumChannels].delayLine;
    const int allpass = slot - FastKernelJob::kFirstAllpassWindow;
    return m.allpasses[allpass % kNumChannels][allpass / kNumChannels].delayLine;
}

// Points the window at the run on `line` and notes whether the run wraps.
inline void openWindow(DelayLine& line, std::uint32_t frames, FastKernelJob& job, int slot, WindowPlan& plan)
{
    job.window[slot] = line.buffer.get() + line.index;
    plan.wrapping |= static_cast<std::uint64_t>(line.length - line.index < frames) << slot;
}

// For a window whose run wraps, lists the switches: to the staged vector
// that straddles the end (unless the end falls between two vectors of `step`
// frames), then to the start of the line. Both candidate switches are always
// written; the count keeps those that apply.
inline void scheduleWrap(ReverbModel& m, std::uint32_t frames, std::uint32_t step, FastKernelJob& job, int slot,
                         WindowPlan& plan)
{
    DelayLine& line = delayLineOf(m, slot);
    const std::uint32_t beforeEnd = line.length - line.index;
    const std::uint32_t straddleStart = beforeEnd & ~(step - 1);
    const std::uint32_t straddleEnd = straddleStart + step;
    const bool aligned = straddleStart == beforeEnd;
    float* const wrapped = shifted(line.buffer.get(), beforeEnd);
    float* const staged = shifted(job.straddle[slot], straddleStart);
    const bool comb = slot < FastKernelJob::kFirstAllpassWindow;
    FastKernelJob::WindowSwitch* const switches = comb ? plan.combSwitches : plan.allpassSwitches;
    int& count = comb ? plan.combCount : plan.allpassCount;
    switches[count] = {static_cast<int>(straddleStart), slot, aligned ? wrapped : staged};
    switches[count + 1] = {static_cast<int>(straddleEnd), slot, wrapped};
    count += aligned || straddleEnd >= frames ? 1 : 2;
    plan.staged[plan.stagedCount] = {&line, straddleStart, slot};
    plan.stagedCount += aligned ? 0 : 1;
}

// The frames of a staged vector that lie in the sub-block.
inline std::uint32_t stagedFrames(const StagedVector& v, std::uint32_t frames, std::uint32_t step)
{
    return std::min(step, frames - v.start);
}

// Sorts a short switch list by frame in place (a handful of windows wrap in
// a sub-block) and ends it with kNoMoreSwitches.
void sortSwitches(FastKernelJob::WindowSwitch* list, int count, FastKernelJob::WindowSwitch* out)
{
    for (int i = 0; i < count; ++i) {
        const FastKernelJob::WindowSwitch entry = list[i];
        int j = i;
        for (; j > 0 && out[j - 1].frame > entry.frame; --j)
            out[j] = out[j - 1];
        out[j] = entry;
    }
    out[count] = {FastKernelJob::kNoMoreSwitches, 0, nullptr};
}

// Advances the line as `frames` single steps would (frames is never more
// than the line's length).
inline void advance(DelayLine& line, std::uint32_t frames)
{
    const std::uint32_t index = line.index + frames;
    line.index = index >= line.length ? index - line.length : index;
}

// The elements' coefficients change only through the model's update (and
// init, which replaces the scratch), so the job keeps its lane-order copy
// until the next update.
void copyElementCoefficients(FastKernelJob& job, const ReverbModel& m)
{
    for (int k = 0; k < kNumCombs; ++k) {
        for (int c = 0; c < kNumChannels; ++c) {
            const CombFilter& comb = m.combs[c][k];
            job.combDamp1[k][c] = comb.damp1;
            job.combDamp2[k][c] = comb.damp2;
            job.combFeedback[k][c] = comb.feedback;
        }
    }
    for (int s = 0; s < kNumAllpasses; ++s)
        for (int c = 0; c < kNumChannels; ++c)
            job.allpassFeedback[s][c] = m.allpasses[c][s].feedback;

    const KernelScratch& scratch = m.kernelScratch;
    for (int c = 0; c < kNumChannels; ++c) {
        job.feed[c] = scratch.feedRow(c);
        job.sum[c] = scratch.sumRow(c);
    }
}

void fillJob(FastKernelJob& job, ReverbModel& m, BlockForm form)
{
    std::uint64_t& copied = m.kernelScratch.copiedCoefficientUpdate();
    if (copied != m.coefficientUpdates) {
        copyElementCoefficients(job, m);
        copied = m.coefficientUpdates;
    }
    for (int k = 0; k < kNumCombs; ++k)
        for (int c = 0; c < kNumChannels; ++c)
            job.filterStore[k][c] = m.combs[c][k].filterStore;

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
    job.aFormat = m.usesAFormat();
    job.accumulate = form == BlockForm::Mix;
}

void runReference(BlockForm form, ReverbModel& model, float** inputs, float** outputs, std::int32_t frames)
{
    if (form == BlockForm::Replace)
        referenceProcessReplace(model, inputs, outputs, frames);
    else
        referenceProcessMix(model, inputs, outputs, frames);
}

} // namespace

void fastProcess(BlockForm form, ReverbModel& m, float** inputs, float** outputs, std::int32_t frames,
                 SubBlockKernel subBlock, int vectorStep)
{
    if (frames <= 0)
        return;
    // Only init sets the delays, and it sizes the scratch's sub-block from
    // the shortest of them.
    const std::uint32_t runFrames = m.kernelScratch.framesPerSubBlock();
    if (runFrames == 0 || frames < 4 || m.junction.size != kNumChannels ||
        !buffersAllowVectors(m.kernelScratch.lastBufferCheck(), inputs, outputs, frames)) {
        runReference(form, m, inputs, outputs, frames);
        return;
    }

    FastKernelJob& job = m.kernelScratch.subBlockJob();
    fillJob(job, m, form);
    const auto step = static_cast<std::uint32_t>(vectorStep); // 4 or 8: a power of two

    // The frames of the sub-block that starts at frame `done`, 0 when only
    // the reference's last few frames remain.
    std::int32_t done = 0;
    const auto runAt = [&](std::int32_t at) -> std::uint32_t {
        return frames - at >= 4 ? std::min(runFrames, static_cast<std::uint32_t>(frames - at) & ~3u) : 0u;
    };
    WindowPlan plan;
    std::uint32_t n = runAt(0);
    for (int k = 0; k < kNumCombs; ++k)
        for (int c = 0; c < kNumChannels; ++c)
            openWindow(m.combs[c][k].delayLine, n, job, k * kNumChannels + c, plan);
    for (int s = 0; s < kNumAllpasses; ++s)
        for (int c = 0; c < kNumChannels; ++c)
            openWindow(m.allpasses[c][s].delayLine, n, job, FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c,
                       plan);
    for (;;) {
        const std::uint32_t next = runAt(done + static_cast<std::int32_t>(n));
        // The elements' last outputs, which the frame-by-frame steps leave
        // in their fields, come from the last frame of the last sub-block.
        job.captureLast = next == 0;
        for (int c = 0; c < kNumChannels; ++c) {
            job.inputs[c] = inputs[c] + done;
            job.outputs[c] = outputs[c] + done;
        }
        for (std::uint64_t w = plan.wrapping; w != 0; w &= w - 1)
            scheduleWrap(m, n, step, job, std::countr_zero(w), plan);
        sortSwitches(plan.combSwitches, plan.combCount, job.combSwitches);
        sortSwitches(plan.allpassSwitches, plan.allpassCount, job.allpassSwitches);
        for (int i = 0; i < plan.stagedCount; ++i) {
            const StagedVector& v = plan.staged[i];
            const std::uint32_t count = stagedFrames(v, n, step);
            for (std::uint32_t j = 0; j < count; ++j)
                job.straddle[v.slot][j] = frameOf(*v.line, v.start + j);
        }

        subBlock(job, static_cast<int>(n));

        for (int i = 0; i < plan.stagedCount; ++i) {
            const StagedVector& v = plan.staged[i];
            const std::uint32_t count = stagedFrames(v, n, step);
            for (std::uint32_t j = 0; j < count; ++j)
                frameOf(*v.line, v.start + j) = job.straddle[v.slot][j];
        }
        done += static_cast<std::int32_t>(n);
        if (next == 0) {
            for (int k = 0; k < kNumCombs; ++k)
                for (int c = 0; c < kNumChannels; ++c)
                    advance(m.combs[c][k].delayLine, n);
            for (int s = 0; s < kNumAllpasses; ++s)
                for (int c = 0; c < kNumChannels; ++c)
                    advance(m.allpasses[c][s].delayLine, n);
            break;
        }
        // Each line is advanced past this sub-block and opened for the next
        // in one visit.
        plan.wrapping = 0;
        plan.combCount = plan.allpassCount = plan.stagedCount = 0;
        for (int k = 0; k < kNumCombs; ++k) {
            for (int c = 0; c < kNumChannels; ++c) {
                DelayLine& line = m.combs[c][k].delayLine;
                advance(line, n);
                openWindow(line, next, job, k * kNumChannels + c, plan);
            }
        }
        for (int s = 0; s < kNumAllpasses; ++s) {
            for (int c = 0; c < kNumChannels; ++c) {
                DelayLine& line = m.allpasses[c][s].delayLine;
                advance(line, n);
                openWindow(line, next, job, FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c, plan);
            }
        }
        n = next;
    }

    for (int k = 0; k < kNumCombs; ++k) {
        for (int c = 0; c < kNumChannels; ++c) {
            m.combs[c][k].filterStore = job.filterStore[k][c];
            m.combs[c][k].output = job.lastCombOutput[k][c];
        }
    }
    for (int s = 0; s < kNumAllpasses; ++s) {
        for (int c = 0; c < kNumChannels; ++c) {
            m.allpasses[c][s].bufferOutput = job.lastBufferOutput[s][c];
            m.allpasses[c][s].output = job.lastAllpassOutput[s][c];
        }
    }

    if (done < frames) {
        float* restInputs[kNumChannels];
        float* restOutputs[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c) {
            restInputs[c] = inputs[c] + done;
            restOutputs[c] = outputs[c] + done;
        }
        runReference(form, m, restInputs, restOutputs, frames - done);
    }
}

} // namespace halvorin
