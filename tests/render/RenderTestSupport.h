#pragma once

// Helpers for the tool's tests: a scratch folder, sound files written and
// read back through libsndfile, and a run of the halvorin-render binary with
// its output captured.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <sndfile.h>

namespace halvorin::render::test {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return folder; }
    std::string file(const std::string& name) const { return folder + "/" + name; }
    // Names of the entries, sorted; temporary files included.
    std::vector<std::string> entries() const;

private:
    std::string folder;
};

// The plug-ins the tool's runs load: the pass-through stand-in (see
// fixtures/ProbePlugin.cpp) and the real one.
inline const std::string kProbe = PROBE_LIBRARY_PROBE;
inline const std::string kPlugin = HALVORIN_PLUGIN_PATH;

struct Sound {
    int sampleRate = 44100;
    int channels = 4;
    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    bool bFormatFlag = false;
    std::vector<float> samples; // interleaved

    std::int64_t frames() const { return channels == 0 ? 0 : static_cast<std::int64_t>(samples.size()) / channels; }
    float at(std::int64_t frame, int channel) const
    {
        return samples[static_cast<std::size_t>(frame * channels + channel)];
    }
};

void writeSound(const std::string& path, const Sound& sound);
Sound readSound(const std::string& path);

// Lines of text: its newlines.
int lineCount(const std::string& text);

// Deterministic noise-like test signal: `frames` frames of `channels`
// channels, values within -0.5..0.5, different per channel.
std::vector<float> testSignal(std::int64_t frames, int channels, std::uint32_t seed = 1);

// A 4-channel AmbiX sound of testSignal frames.
Sound ambixSound(std::int64_t frames, int rate = 44100, std::uint32_t seed = 1);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
bool exists(const std::string& path);

struct ToolRun {
    int exitCode = -1;   // -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs the halvorin-render binary with the arguments (no shell), with extra
// environment variables set (or, with an empty value, unset), and waits for
// it.
ToolRun runTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment = {});

// Runs another program the same way (a copy of the tool elsewhere).
ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {});

// Runs the binary with its stderr on a terminal of the given width (a
// pseudo-terminal); `err` holds what the terminal received.
ToolRun runToolOnTerminal(const std::vector<std::string>& arguments, int columns);

// A copy of `file` in `folder`, which is opened to every user (read and
// enter), so that another user can run or load it whoever owns the tree the
// original lies in.
std::string copyReachable(const std::string& file, const ScratchFolder& folder);

// The same run as another user (the caller must be root to switch), with
// the caller's environment; the user runs a copy of the tool in a folder of
// its own, so the build tree's folders need not be open to it.
ToolRun runToolAsUser(unsigned userId, unsigned groupId, const std::vector<std::string>& arguments);

// Starts the binary without waiting, its output thrown away; for tests that
// signal it while it runs.
int startTool(const std::vector<std::string>& arguments);

// Bit patterns, so that -0.0 and +0.0 or two NaNs compare as they are stored.
std::vector<std::uint32_t> bitsOf(const std::vector<float>& samples);

} // namespace halvorin::render::test
