#include "FastKernel.h"

#include "Denormal.h"

#include <emmintrin.h>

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
    for (int a = 0; a < kNumChannels; ++a) {
        for (int b = 0; b < kNumChannels; ++b) {
            if (a < b && (overlap(inputs[a], inputs[b], count) || overlap(outputs[a], outputs[b], count)))
                return false;
            if (a != b && overlap(inputs[a], outputs[b], count))
                return false;
        }
        if (inputs[a] != outputs[a] && overlap(inputs[a], outputs[a], count))
            return false;
    }
    return true;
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

// A short copy, done here rather than by the C library: on some machines its
// memmove is slow for such sizes, and these run in the audio path.
void copySamples(const float* from, std::uint32_t count, float* to)
{
    std::uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(to + i, _mm_loadu_ps(from + i));
    for (; i < count; ++i)
        to[i] = from[i];
}

// The next `frames` samples of a delay line as one contiguous run: the line
// itself, or a staged copy when the run wraps around its end.
float* openWindow(const DelayLine& line, float* staging, std::uint32_t frames)
{
    float* buffer = line.buffer.get();
    const std::uint32_t beforeEnd = line.length - line.index;
    if (frames <= beforeEnd)
        return buffer + line.index;
    copySamples(buffer + line.index, beforeEnd, staging);
    copySamples(buffer, frames - beforeEnd, staging + beforeEnd);
    return staging;
}

// Puts a staged run back and advances the line as `frames` single steps would.
void closeWindow(DelayLine& line, const float* window, std::uint32_t frames)
{
    float* buffer = line.buffer.get();
    const std::uint32_t beforeEnd = line.length - line.index;
    if (frames > beforeEnd) {
        copySamples(window, beforeEnd, buffer + line.index);
        copySamples(window + beforeEnd, frames - beforeEnd, buffer);
    }
    line.index = frames >= beforeEnd ? frames - beforeEnd : line.index + frames;
}

float flushed(float value)
{
    flushDenormal(value);
    return value;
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
                 SubBlockKernel subBlock)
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

    FastKernelJob job;
    fillJob(job, m, form);
    const KernelScratch& scratch = m.kernelScratch;

    // The elements' last outputs, which the frame-by-frame steps leave in
    // their fields, taken from the last frame of the last sub-block.
    float lastCombOutput[kNumCombs][kNumChannels];
    float lastBufferOutput[kNumAllpasses][kNumChannels];
    std::uint32_t lastRun = 0;

    std::int32_t done = 0;
    while (frames - done >= 4) {
        const std::uint32_t n = std::min(runFrames, static_cast<std::uint32_t>(frames - done) & ~3u);
        for (int c = 0; c < kNumChannels; ++c) {
            job.inputs[c] = inputs[c] + done;
            job.outputs[c] = outputs[c] + done;
        }
        for (int k = 0; k < kNumCombs; ++k) {
            for (int c = 0; c < kNumChannels; ++c) {
                float* window = openWindow(m.combs[c][k].delayLine, scratch.stagingRow(k * 4 + c), n);
                job.combWindow[k][c] = window;
                lastCombOutput[k][c] = flushed(window[n - 1]);
            }
        }
        for (int s = 0; s < kNumAllpasses; ++s) {
            for (int c = 0; c < kNumChannels; ++c) {
                float* window = openWindow(m.allpasses[c][s].delayLine, scratch.stagingRow(32 + s * 4 + c), n);
                job.allpassWindow[s][c] = window;
                lastBufferOutput[s][c] = flushed(window[n - 1]);
            }
        }

        subBlock(job, static_cast<int>(n));

        for (int k = 0; k < kNumCombs; ++k)
            for (int c = 0; c < kNumChannels; ++c)
                closeWindow(m.combs[c][k].delayLine, job.combWindow[k][c], n);
        for (int s = 0; s < kNumAllpasses; ++s)
            for (int c = 0; c < kNumChannels; ++c)
                closeWindow(m.allpasses[c][s].delayLine, job.allpassWindow[s][c], n);
        done += static_cast<std::int32_t>(n);
        lastRun = n;
    }

    for (int k = 0; k < kNumCombs; ++k) {
        for (int c = 0; c < kNumChannels; ++c) {
            m.combs[c][k].filterStore = job.filterStore[k][c];
            m.combs[c][k].output = lastCombOutput[k][c];
        }
    }
    // The allpass chain of the last frame once more, in scalar, for the
    // allpasses' output fields.
    float a[kNumChannels];
    for (int c = 0; c < kNumChannels; ++c)
        a[c] = scratch.sumRow(c)[lastRun - 1];
    for (int s = 0; s < kNumAllpasses; ++s) {
        for (int c = 0; c < kNumChannels; ++c) {
            AllpassFilter& allpass = m.allpasses[c][s];
            allpass.bufferOutput = lastBufferOutput[s][c];
            allpass.output = allpass.bufferOutput - a[c];
            a[c] = allpass.output;
        }
        if (form == BlockForm::Replace)
            m.junction.apply(a);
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
