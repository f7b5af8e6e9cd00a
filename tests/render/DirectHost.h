#pragma once

// The test's own host, independent of the tool's: it drives the built plug-in
// (through the plug-in tests' host) with the calls and blocks the tool
// promises to make, so the tool's output can be compared with what the
// plug-in gives directly.

#include <string>
#include <utility>
#include <vector>

namespace halvorin::render::test {

using IndexedSettings = std::vector<std::pair<int, float>>;

// Interleaved AmbiX frames in, interleaved AmbiX frames out: open, sample
// rate, block size, resume, the settings in order, then processReplacing in
// blocks of blockSize frames, the last one shorter.
std::vector<float> renderDirectly(const std::vector<float>& input, int sampleRate, int blockSize,
                                  const IndexedSettings& settings);

struct ParameterReport {
    std::string name, label, display;
    float value = 0.0f;
};

// What the plug-in reports for each parameter after the settings.
std::vector<ParameterReport> parametersOf(const IndexedSettings& settings);

} // namespace halvorin::render::test
