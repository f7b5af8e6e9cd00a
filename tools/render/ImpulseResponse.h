#pragma once

#include "AmbisonicConversion.h"
#include "PluginChain.h"
#include "RenderTuning.h"

#include <array>
#include <string>
#include <vector>

namespace halvorin::render {

// The impulse response of the plug-in at given settings, as a render with
// the same options would play it: the same rate, tuning and block size.
struct ImpulseResponseRequest {
    std::string pluginPath;
    std::vector<ResolvedSetting> settings; // set in this order after resume
    int rate = kTunedRate;
    RenderTuning tuning = RenderTuning::Plugin;
    int blockSize = 512;
    AmbixFrame impulse = {1.0f, 0.0f, 0.0f, 0.0f}; // the frame at time 0
};

// Renders until every channel has stayed 80 dB below the loudest tenth of a
// second it reached (well past the -35 dB T30 needs, in every band), at
// least 1 s and at most kLongestResponseSeconds. Four channels, AmbiX order.
std::array<std::vector<float>, 4> renderImpulseResponse(const ImpulseResponseRequest& request);

inline constexpr double kLongestResponseSeconds = 30.0;

} // namespace halvorin::render
