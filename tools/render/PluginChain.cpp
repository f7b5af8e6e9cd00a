/*
 * Feeds four-channel audio to the plug-in in blocks of at most blockSize frames and appends the
 * interleaved result to the caller's vector. When converters are in use, the audio goes up to
 * kTunedRate, through the plug-in and back down to the caller's rate. The constructor sets rate
 * and block size, so it comes first, then resumeWithSettings, then process for successive
 * stretches of input.
 */
#include "PluginChain.h"

#include "PluginHost.h"

#include <algorithm>

namespace halvorin::render {

void resumeWithSettings(PluginHost& host, const std::vector<ResolvedSetting>& settings)
{
    host.resume();
    // Settings are applied in order, so the last one wins when an index appears twice.
    for (const ResolvedSetting& setting : settings)
        host.setParameter(setting.index, setting.value);
}

PluginChain::PluginChain(PluginHost& plugin, RenderTuning tuning, int rate, int frames)
    : host(plugin), blockSize(static_cast<std::size_t>(frames)),
      planarIn(4 * blockSize), planarOut(4 * blockSize)
{
    const bool converting = tuning == RenderTuning::Resample && rate != kTunedRate;
    if (converting) {
        up = std::make_unique<RateConverter>(rate, kTunedRate);
        down = std::make_unique<RateConverter>(kTunedRate, rate);
    }
    // The plug-in is told the rate it really runs at, which is not the caller's rate when
    // converting.
    host.setSampleRate(static_cast<float>(converting ? kTunedRate : rate));
    host.setBlockSize(frames);
}

// The plug-in over planar input, block by block, into interleaved output.
void PluginChain::runPlugin(float* const* inputs, std::size_t frames, float* interleavedOutput)
{
    for (std::size_t offset = 0; offset < frames; offset += blockSize) {
        // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488.
        const std::size_t n = std::min(blockSize, frames - offset);
        float* blockInputs[4];
        float* blockOutputs[4];
        for (std::size_t c = 0; c < 4; ++c) {
            blockInputs[c] = inputs[c] + offset;
            blockOutputs[c] = planarOut.data() + c * blockSize;
        }
        host.processReplacing(blockInputs, blockOutputs, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                interleavedOutput[4 * (offset + i) + c] = blockOutputs[c][i];
    }
}

void PluginChain::process(float* const* inputs, std::size_t frames, std::vector<float>& output)
{
    if (!converts()) {
        const std::size_t start = output.size();
        // The vector grows before its data pointer is taken, since resizing may move the storage.
        output.resize(start + 4 * frames);
        runPlugin(inputs, frames, output.data() + start);
        return;
    }
    // To 44.1 kHz, interleaved as the converter takes it.
    processed.resize(4 * frames);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < 4; ++c)
            processed[4 * i + c] = inputs[c][i];
    // Emptied first so that frames from the previous call do not go through the plug-in again.
    converted.clear();
    up->convert(processed.data(), frames, converted);

    // Through the plug-in, a block at a time, and back to the file's rate.
    const std::size_t tunedFrames = converted.size() / 4;
    // The converter may let out a different number of frames than it took, so the size follows its
    // output. The input held in this buffer has been consumed by now and can be overwritten.
    processed.resize(4 * tunedFrames);
    for (std::size_t offset = 0; offset < tunedFrames; offset += blockSize) {
        const std::size_t n = std::min(blockSize, tunedFrames - offset);
        float* blockInputs[4];
        for (std::size_t c = 0; c < 4; ++c) {
            // Each block is spread into planar channels of our own. It never exceeds blockSize, so
            // runPlugin handles it in a single pass.
            blockInputs[c] = planarIn.data() + c * blockSize;
            for (std::size_t i = 0; i < n; ++i)
                blockInputs[c][i] = converted[4 * (offset + i) + c];
        }
        runPlugin(blockInputs, n, processed.data() + 4 * offset);
    }
    down->convert(processed.data(), tunedFrames, output);
}

} // namespace halvorin::render
