#pragma once

#include "RateConverter.h"
#include "RenderTuning.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace halvorin::render {

class PluginHost;

// A parameter index and the host value to set it to.
struct ResolvedSetting {
    int index;
    float value;
};

// What a host does before it plays, once the chain has told the plug-in its
// rate and block size: resume, then set the settings in their order.
void resumeWithSettings(PluginHost& host, const std::vector<ResolvedSetting>& settings);

// The plug-in over a render's audio, block by block: directly, or with
// RenderTuning::Resample at 44.1 kHz between two rate converters (none when the
// rate is 44.1 kHz already). Tells the plug-in its rate and block size; the
// caller resumes it.
class PluginChain {
public:
    PluginChain(PluginHost& host, RenderTuning tuning, int rate, int blockSize);

    // Whether the audio goes through converters, so that the output comes
    // out later than the input (still lined up with it sample for sample).
    bool converts() const { return up != nullptr; }

    // Runs `frames` frames of the four planar input channels (which the
    // plug-in may rewrite) and appends the output that is ready, interleaved,
    // to `output`: directly exactly `frames` frames; converted, what the
    // converters let out, which the following input (silence after the end)
    // brings out in full.
    void process(float* const* inputs, std::size_t frames, std::vector<float>& output);

private:
    void runPlugin(float* const* inputs, std::size_t frames, float* interleavedOutput);

    PluginHost& host;
    std::size_t blockSize;
    std::unique_ptr<RateConverter> up;
    std::unique_ptr<RateConverter> down;
    std::vector<float> converted, planarIn, planarOut, processed;
};

} // namespace halvorin::render
