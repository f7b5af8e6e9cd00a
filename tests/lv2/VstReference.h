#pragma once

// The VST2 plug-in's output, loaded through its entry point: what the LV2
// edition must render bit for bit.

#include "PluginHost.h"

#include <utility>
#include <vector>

namespace halvorin::test {

// Host values by parameter number, set in this order.
using HostValues = std::vector<std::pair<VstInt32, float>>;

// The instance's output for the input, in one processReplacing call. The
// plug-in rewrites its inputs, so it is given a copy.
inline AudioBlock processVst(PluginInstance& vst, const AudioBlock& input)
{
    AudioBlock in(input);
    AudioBlock out(input.frames, -1.0f);
    vst.effect()->processReplacing(vst.effect(), in.pointers.data(), out.pointers.data(), input.frames);
    return out;
}

// The output of a fresh instance given these host values and then resumed.
inline AudioBlock processVst(const HostValues& hostValues, const AudioBlock& input)
{
    PluginInstance vst;
    for (const auto& [index, value] : hostValues)
        vst.set(index, value);
    vst.resume();
    return processVst(vst, input);
}

} // namespace halvorin::test
