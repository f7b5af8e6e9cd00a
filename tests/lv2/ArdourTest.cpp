// Ardour, run headless through its Lua session tool, finds the built bundle,
// adds the plug-in to tracks by its URI and bounces them: with the defaults,
// with controls set, and with every factory preset, the bounced audio is the
// VST2 plug-in's bit for bit. The test signal comes from a small Lua DSP
// processor in front of the plug-in, so that nothing is imported or resampled.

#include "ChildProcess.h"
#include "VstReference.h"

#include "FactoryPresets.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace halvorin::test {
namespace {

// About 0.45 seconds at 44100 Hz. The signal fills the first 3000 frames, so the other 17000
// compare the reverb's tail after the input has gone silent.
constexpr std::int32_t kFrames = 20000;
constexpr std::int32_t kSignalFrames = 3000;

// Whole numbers over 2048: exact in Lua's doubles and in floats alike.
float testSignal(std::int64_t frame, std::int64_t channel)
{
    // Must stay in step with dsp_run in the Lua text below. Frame 1 of channel 1 gives 112648,
    // remainder 592, so -408 / 2048 = -0.19921875. Both arguments are non-negative, where the % of
    // Lua and of C++ agree.
    if (frame >= kSignalFrames)
        return 0.0f;
    return static_cast<float>(static_cast<double>((frame * 7919 + channel * 104729) % 2001 - 1000) / 2048.0);
}

// The variable frame carries the position from one dsp_run call to the next, so the signal does
// not depend on the block size. Lua counts channels and samples from 1, hence the subtractions.
// SIGNAL_FRAMES is filled in by the test, which replaces only its first occurrence.
constexpr char kSignalProcessor[] = R"(ardour { ["type"] = "dsp", name = "Halvorin test signal", category = "Utility",
	license = "MIT", author = "Halvorin tests", description = [[A fixed test signal on four channels.]] }

function dsp_ioconfig () return { { audio_in = 4, audio_out = 4 } } end

local frame = 0

function dsp_run (ins, outs, n_samples)
	for c = 1, 4 do
		local out = outs[c]:array()
		for s = 1, n_samples do
			local i = frame + s - 1
			if i < SIGNAL_FRAMES then
				out[s] = ((i * 7919 + (c - 1) * 104729) % 2001 - 1000) / 2048.0
			else
				out[s] = 0
			end
		end
	end
	frame = frame + n_samples
end
)";

// One setting of the reverb, told twice: as a preset or port values for the LV2 plug-in in Ardour,
// and as host values for the VST2 reference. The two must describe the same sound, or the
// comparison fails.
struct ArdourCase {
    std::string name;
    std::string presetLabel;                  // loaded when not empty
    std::vector<std::pair<int, float>> ports; // control number, port value
    HostValues hostValues;
};

std::vector<ArdourCase> ardourCases()
{
    // Ports and host values use different scales: 75 on port 2 stands beside 0.75, while 50 and
    // -50 on ports 9 and 10 stand beside 0.75 and 0.25, that is (x + 100) / 200.
    std::vector<ArdourCase> cases = {
        {"defaults", "", {}, {}},
        {"the documented example", "",
         {{1, 0.9f}, {2, 75}, {3, 50}, {6, 0}, {9, 50}, {10, -50}},
         {{kRoomSize, 0.9f}, {kDamping, 0.75f}, {kSpread, 0.5f}, {kReverbMethod, 0}, {kLeftRight, 0.75f},
          {kDownUp, 0.25f}}},
    };
    // The preset's name is also the label looked up in Ardour, so the bundle's labels must match
    // these names exactly. The reference side gets every setting by number.
    for (const FactoryPreset& preset : kFactoryPresets) {
        ArdourCase presetCase{std::string(preset.name), std::string(preset.name), {}, {}};
        for (int i = 0; i < kNumSettings; ++i)
            presetCase.hostValues.emplace_back(i, preset.values[static_cast<std::size_t>(i)]);
        cases.push_back(presetCase);
    }
    return cases;
}

std::string sessionScript(const std::filesystem::path& session, const std::vector<ArdourCase>& cases)
{
    std::ostringstream script;
    // Nine significant digits are enough to give back any float exactly; the stream's default of
    // six is not.
    script.precision(9);
    script << "AudioEngine:set_backend(\"None (Dummy)\", \"\", \"\")\n"
           << "assert(create_session(\"" << session.string() << "\", \"lv2\", 44100), \"no session\")\n"
           // A running engine would run the tracks' processors too (stopped
           // transport still processes live input), moving the signal on and
           // filling the reverb before the bounce; the bounce needs no engine.
           << "AudioEngine:stop(false)\n"
           << "assert(not AudioEngine:running(), \"the engine still runs\")\n";
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const ArdourCase& c = cases[k];
        // Each case has its own do block, so its locals end with it, and its own track, so no
        // reverb carries sound over from another case. The signal goes in at position 0 and the
        // reverb at 1, behind it.
        script << "do\n"
               << "  local track = Session:new_audio_track(4, 4, nil, 1, \"case " << k
               << "\", -1, ARDOUR.TrackMode.Normal, true):front()\n"
               << "  local signal = ARDOUR.LuaAPI.new_luaproc(Session, \"Halvorin test signal\")\n"
               << "  assert(not signal:isnil(), \"no test signal processor\")\n"
               << "  assert(track:add_processor_by_index(signal, 0, nil, true) == 0)\n"
               << "  local reverb = ARDOUR.LuaAPI.new_plugin(Session, \"urn:quorlin:halvorin2\", "
                  "ARDOUR.PluginType.LV2, \"\")\n"
               << "  assert(not reverb:isnil(), \"Ardour did not find the plug-in\")\n"
               << "  assert(track:add_processor_by_index(reverb, 1, nil, true) == 0)\n"
               << "  local plugin = reverb:to_insert():plugin(0)\n"
               << "  print(\"name \" .. plugin:name() .. \"|\" .. plugin:maker())\n";
        if (!c.presetLabel.empty())
            script << "  assert(plugin:load_preset(plugin:preset_by_label(\"" << c.presetLabel
                   << "\")), \"no preset " << c.presetLabel << "\")\n";
        for (const auto& [port, value] : c.ports)
            script << "  assert(ARDOUR.LuaAPI.set_processor_param(reverb, " << port << ", " << value << "))\n";
        // The reverb is named as the end point and included, so the audio is taken right after it.
        // Each channel has its own source file, and its path is printed last on the line because
        // it may contain spaces.
        script << "  local region = track:to_track():bounce_range(0, " << kFrames
               << ", ARDOUR.InterThreadInfo(), reverb, true, \"case" << k << "\", false)\n"
               << "  assert(not region:isnil(), \"nothing bounced\")\n"
               << "  for c = 0, region:to_audioregion():n_channels() - 1 do\n"
               << "    print(\"bounce " << k << " \" .. c .. \" \" .. region:source(c):to_filesource():path())\n"
               << "  end\n"
               << "end\n";
    }
    script << "close_session()\n";
    return script.str();
}

std::vector<float> readMono(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
        // here, and the caller's length check stops the test on the empty result.
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    EXPECT_EQ(info.channels, 1);
    // An integer file would have rounded the samples, and a comparison bit for bit would mean
    // nothing.
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    return samples;
}

TEST(Ardour, BouncesTheSameBitsAsTheVstPlugin)
{
    if (!std::filesystem::exists(HALVORIN_ARDOUR_LUA))
        GTEST_SKIP() << HALVORIN_ARDOUR_LUA << " is not installed (Debian package ardour, which "
                     << "scripts/test installs when run as root)";
    // The process number keeps test runs going on at the same time apart. Leftovers under the same
    // number are removed first.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("halvorin-ardour-" + std::to_string(getpid()));
    std::filesystem::remove_all(directory);
    // A failed ASSERT returns from the test early; the destructor removes the directory then too.
    struct RemoveAtEnd {
        std::filesystem::path path;
        ~RemoveAtEnd() { std::filesystem::remove_all(path); }
    } removeAtEnd{directory};
    // Ardour keeps its configuration and finds Lua scripts under HOME: a
    // fresh one for the test, holding the test signal's processor.
    const std::filesystem::path config = directory / "home" / ".config";
    std::filesystem::create_directories(config / "ardour7" / "scripts");
    std::string processor = kSignalProcessor;
    // 13 is the length of SIGNAL_FRAMES, so the line becomes "if i < 3000 then".
    processor.replace(processor.find("SIGNAL_FRAMES"), 13, std::to_string(kSignalFrames));
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Ardour looks for it. The script below is written the same way.
    std::ofstream(config / "ardour7" / "scripts" / "halvorin_test_signal.lua") << processor;
    ASSERT_EQ(setenv("HOME", (directory / "home").c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);

    const std::vector<ArdourCase> cases = ardourCases();
    const std::filesystem::path script = directory / "bounce.lua";
    std::ofstream(script) << sessionScript(directory / "session", cases);
    const std::filesystem::path output = directory / "output.txt";
    ASSERT_EQ(runWithBundle({HALVORIN_ARDOUR_LUA, script.string()}, output), 0);

    std::map<std::pair<std::size_t, std::size_t>, std::string> bounces;
    std::size_t named = 0;
    std::ifstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        named += line == "name Halvorin 2|Quorlin" ? 1u : 0u;
        std::istringstream words(line);
        std::string word, path;
        std::size_t k = 0, channel = 0;
        // Picks the script's own lines out of whatever else was printed: "bounce 2 1 /tmp/a b.wav"
        // gives case 2, channel 1 and the rest of the line as the path, without the space before
        // it.
        if (words >> word >> k >> channel && word == "bounce" && std::getline(words >> std::ws, path))
            bounces[{k, channel}] = path;
    }
    EXPECT_EQ(named, cases.size());
    // The map holds one entry per case and channel, so a bounce that did not happen, or one
    // reported twice in place of another, leaves the count short.
    ASSERT_EQ(bounces.size(), cases.size() * 4) << "Ardour said:\n" << std::ifstream(output).rdbuf();

    AudioBlock input(kFrames);
    for (std::size_t c = 0; c < 4; ++c)
        for (std::int32_t i = 0; i < kFrames; ++i)
            input.channels[c][static_cast<std::size_t>(i)] = testSignal(i, static_cast<std::int64_t>(c));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        // The reference is rendered afresh for each case from the same input.
        const AudioBlock expected = processVst(cases[k].hostValues, input);
        AudioBlock bounced(kFrames);
        for (std::size_t c = 0; c < 4; ++c) {
            const std::vector<float> samples = readMono(bounces[{k, c}]);
            ASSERT_EQ(samples.size(), static_cast<std::size_t>(kFrames));
            bounced.channels[c] = samples;
        }
        std::string difference;
        EXPECT_TRUE(sameBits(bounced, expected, &difference)) << difference;
        // Two silent results would also match bit for bit, so a bounce that never carried the
        // signal has to fail here.
        EXPECT_FALSE(allZero(bounced, kFrames));
    }
}

} // namespace
} // namespace halvorin::test
