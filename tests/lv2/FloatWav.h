#pragma once

// Four-channel 32-bit float WAV files at 44.1 kHz, as the host programs read
// and write them, to and from the tests' blocks.

#include "PluginHost.h"

#include <filesystem>

namespace halvorin::test {

void writeFloatWav(const std::filesystem::path& path, const AudioBlock& block);
// The file's frames; a test failure when it cannot be read or is not four
// channels of floats.
AudioBlock readFloatWav(const std::filesystem::path& path);

} // namespace halvorin::test
