#include "FastKernel.h"

#include <algorithm>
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

std::uint32_t shortestDelay(const ReverbModel& model)
{
    std::uint32_t shortest = UINT32_MAX;
    for (const auto& channel : model.combs)
        for (const CombFilter& comb : channel)
            shortest = std::min(shortest, comb.delayLine.length);
    for (const auto& channel : model.allpasses)
        for (const AllpassFilter& allpass : channel)
            shortest = std::min(shortest, allpass.delayLine.length);
    return shortest;
}

// A run of frames on one delay line: frame f of the run is sample
// index + f, or f - beforeEnd once past the end of the line.
struct Run {
    float* buffer;
    std::uint32_t index;
    std::uint32_t beforeEnd; // frames before the run wraps

    float& at(std::uint32_t f) const { return f < beforeEnd ? buffer[index + f] : buffer[f - beforeEnd]; }
};

Run runOf(const DelayLine& line)
{
    return Run{line.buffer.get(), line.index, line.length - line.index};
}

// A pointer p such that p + f addresses frame f's sample, for the frames
// from `offset` on. It may lie outside the buffer (only p + f is ever
// dereferenced), so it is formed by integer arithmetic.
float* shifted(float* base, std::uint32_t offset)
{
    return reinterpret_cast<float*>(reinterpret_cast<std::uintptr_t>(base) - offset * sizeof(float));
}

struct SwitchList {
    FastKernelJob::WindowSwitch* entries;
    int count = 0;

    void add(int frame, int slot, float* base) { entries[count++] = {frame, slot, base}; }

    void finish()
    {
        std::sort(entries, entries + count,
                  [](const FastKernelJob::WindowSwitch& a, const FastKernelJob::WindowSwitch& b) {
                      return a.frame < b.frame;
                  });
        entries[count] = {FastKernelJob::kNoMoreSwitches, 0, nullptr};
    }
};

void scheduleWrap(const Run& run, std::uint32_t frames, std::uint32_t step, int slot, float* straddle,
                  SwitchList& switches)
{
    const std::uint32_t straddleStart = run.beforeEnd - run.beforeEnd % step;
    float* const wrapped = shifted(run.buffer, run.beforeEnd);
    if (straddleStart == run.beforeEnd) {
        switches.add(static_cast<int>(straddleStart), slot, wrapped);
        return;
    }
    const std::uint32_t straddleEnd = std::min(straddleStart + step, frames);
    for (std::uint32_t f = straddleStart; f < straddleEnd; ++f)
        straddle[f - straddleStart] = run.at(f);
    switches.add(static_cast<int>(straddleStart), slot, shifted(straddle, straddleStart));
    if (straddleEnd < frames)
        switches.add(static_cast<int>(straddleEnd), slot, wrapped);
}

void unstageStraddle(const Run& run, std::uint32_t frames, std::uint32_t step, const float* straddle)
{
    const std::uint32_t straddleStart = run.beforeEnd - run.beforeEnd % step;
    const std::uint32_t straddleEnd = std::min(straddleStart + step, frames);
    for (std::uint32_t f = straddleStart; f < straddleEnd; ++f)
        run.at(f) = straddle[f - straddleStart];
}

// Points the window at the run, and when the run wraps, schedules the
// switches: to the staged vector that straddles the end (unless the end falls
// between two vectors of `step` frames), then to the start of the line.
inline void openWindow(const Run& run, std::uint32_t frames, std::uint32_t step, FastKernelJob& job, int slot,
                       SwitchList& switches)
{
    job.window[slot] = run.buffer + run.index;
    if (run.beforeEnd >= frames)
        return;
    scheduleWrap(run, frames, step, slot, job.straddle[slot], switches);
}

// Puts a staged straddling vector back and advances the line as `frames`
// single steps would.
inline void closeWindow(DelayLine& line, std::uint32_t frames, std::uint32_t step, const float* straddle)
{
    const std::uint32_t beforeEnd = line.length - line.index;
    if (frames < beforeEnd) {
        line.index += frames;
        return;
    }
    if (frames > beforeEnd && beforeEnd % step != 0)
        unstageStraddle(runOf(line), frames, step, straddle);
    line.index = frames - beforeEnd;
}

void fillJob(FastKernelJob& job, const ReverbModel& m, BlockForm form)
{
    for (int k = 0; k < kNumCombs; ++k) {
        for (int c = 0; c < kNumChannels; ++c) {
            const CombFilter& comb = m.combs[c][k];
            job.combDamp1[k][c] = comb.damp1;
            job.combDamp2[k][c] = comb.damp2;
            job.combFeedback[k][c] = comb.feedback;
            job.filterStore[k][c] = comb.filterStore;
        }
    }
    for (int s = 0; s < kNumAllpasses; ++s)
        for (int c = 0; c < kNumChannels; ++c)
            job.allpassFeedback[s][c] = m.allpasses[c][s].feedback;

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

    const KernelScratch& scratch = m.kernelScratch;
    for (int c = 0; c < kNumChannels; ++c) {
        job.feed[c] = scratch.feedRow(c);
        job.sum[c] = scratch.sumRow(c);
    }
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
    const std::uint32_t runFrames =
        std::min(m.kernelScratch.framesPerSubBlock(), shortestDelay(m)) & ~3u;
    if (runFrames == 0 || frames < 4 || m.junction.size != kNumChannels ||
        !buffersAllowVectors(inputs, outputs, frames)) {
        runReference(form, m, inputs, outputs, frames);
        return;
    }

    FastKernelJob& job = m.kernelScratch.subBlockJob();
    fillJob(job, m, form);
    const auto step = static_cast<std::uint32_t>(vectorStep);

    std::int32_t done = 0;
    while (frames - done >= 4) {
        const std::uint32_t n = std::min(runFrames, static_cast<std::uint32_t>(frames - done) & ~3u);
        // The elements' last outputs, which the frame-by-frame steps leave
        // in their fields, come from the last frame of the last sub-block.
        job.captureLast = frames - done - static_cast<std::int32_t>(n) < 4;
        for (int c = 0; c < kNumChannels; ++c) {
            job.inputs[c] = inputs[c] + done;
            job.outputs[c] = outputs[c] + done;
        }
        SwitchList combSwitches{job.combSwitches};
        SwitchList allpassSwitches{job.allpassSwitches};
        for (int k = 0; k < kNumCombs; ++k)
            for (int c = 0; c < kNumChannels; ++c)
                openWindow(runOf(m.combs[c][k].delayLine), n, step, job, k * kNumChannels + c, combSwitches);
        for (int s = 0; s < kNumAllpasses; ++s)
            for (int c = 0; c < kNumChannels; ++c)
                openWindow(runOf(m.allpasses[c][s].delayLine), n, step, job,
                           FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c, allpassSwitches);
        combSwitches.finish();
        allpassSwitches.finish();

        subBlock(job, static_cast<int>(n));

        for (int k = 0; k < kNumCombs; ++k)
            for (int c = 0; c < kNumChannels; ++c)
                closeWindow(m.combs[c][k].delayLine, n, step, job.straddle[k * kNumChannels + c]);
        for (int s = 0; s < kNumAllpasses; ++s)
            for (int c = 0; c < kNumChannels; ++c)
                closeWindow(m.allpasses[c][s].delayLine, n, step,
                            job.straddle[FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c]);
        done += static_cast<std::int32_t>(n);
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
