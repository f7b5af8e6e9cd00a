/*
 * Each call opens its own PluginInstance and works on that alone. renderDirectly switches the
 * plug-in on before it applies the settings, then takes the interleaved frames apart into one
 * buffer per channel, processes them block by block and interleaves the result again. parametersOf
 * applies settings the same way but processes no audio and only reads back what the plug-in
 * reports.
 */
#include "DirectHost.h"

#include "PluginHost.h"

#include <algorithm>

namespace halvorin::render::test {

using halvorin::test::PluginInstance;

std::vector<float> renderDirectly(const std::vector<float>& input, int sampleRate, int blockSize,
                                  const IndexedSettings& settings)
{
    PluginInstance plugin;
    plugin.dispatch(effOpen);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    plugin.dispatch(effSetBlockSize, 0, blockSize);
    plugin.dispatch(effMainsChanged, 0, 1);
    for (const auto& [index, value] : settings)
        plugin.set(index, value);

    const std::size_t frames = input.size() / 4;
    const std::size_t block = static_cast<std::size_t>(blockSize);
    std::vector<float> output(input.size());
    std::vector<float> in(4 * block), out(4 * block);
    for (std::size_t start = 0; start < frames; start += block) {
        // With 11820 frames and blocks of 512, 23 full blocks cover 11776 and the last one has 44.
        const std::size_t n = std::min(block, frames - start);
        float* inputs[4];
        float* outputs[4];
        for (std::size_t c = 0; c < 4; ++c) {
            // Channels lie a full block apart even when n is smaller. Samples past n are left over
            // from the block before, so nothing may read beyond n.
            inputs[c] = in.data() + c * block;
            outputs[c] = out.data() + c * block;
            for (std::size_t i = 0; i < n; ++i)
                inputs[c][i] = input[4 * (start + i) + c];
        }
        plugin.effect()->processReplacing(plugin.effect(), inputs, outputs, static_cast<VstInt32>(n));
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t i = 0; i < n; ++i)
                output[4 * (start + i) + c] = outputs[c][i];
    }
    plugin.dispatch(effMainsChanged, 0, 0);
    return output;
}

std::vector<ParameterReport> parametersOf(const IndexedSettings& settings)
{
    PluginInstance plugin;
    plugin.dispatch(effOpen);
    for (const auto& [index, value] : settings)
        plugin.set(index, value);
    std::vector<ParameterReport> reports;
    for (int i = 0; i < plugin.effect()->numParams; ++i)
        reports.push_back({plugin.text(effGetParamName, i), plugin.text(effGetParamLabel, i), plugin.display(i),
                           plugin.get(i)});
    return reports;
}

} // namespace halvorin::render::test
