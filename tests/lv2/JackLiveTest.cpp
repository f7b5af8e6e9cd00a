// The LV2 edition live, as a Linux user runs it on a rig: jalv hosts the
// built bundle as a JACK client of a real JACK server (jackd with its dummy
// back end, started by the test under a name of its own), and a JACK client
// of ours plays a four-channel signal into it and records what it sends
// back. The recording must be the offline render's bits, and sixteen
// instances must run side by side for a minute.

#include "BackgroundProcess.h"
#include "BundleDescription.h"
#include "JackServer.h"
#include "Lv2Host.h"
#include "PlayRecordClient.h"
#include "PresetValues.h"

#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvorin::test {
namespace {

using namespace std::chrono_literals;

// The usual rate of live Ambisonic work. The reference is an offline render
// at this host rate with the same controls, the tuning among them.
constexpr std::uint32_t kRate = 48000;
// Frames per period. A live rig would ask for 64, but on a machine shared
// with other work the dummy back end then misses its deadlines by itself,
// with pass-through clients as often as with the plug-in (hundreds of xruns
// a minute with sixteen of either); at 256 it kept time. The bits compared
// do not depend on the period.
constexpr std::uint32_t kPeriod = 256;
constexpr int kInstances = 16;
constexpr auto kSoakTime = 60s;
// The test signal: noise on all four channels, then silence.
constexpr std::int32_t kBurstFrames = 4800;

// The plug-in's audio ports by their symbols, in ACN order (W, Y, Z, X).
const char* const kChannelSymbols[4] = {"w", "y", "z", "x"};

struct TestDirectory {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("halvorin-jack-" + std::to_string(getpid()));
    TestDirectory() { std::filesystem::create_directories(path); }
    ~TestDirectory() { std::filesystem::remove_all(path); }
};

std::vector<std::string> jalvPorts(const std::string& client, const char* direction)
{
    std::vector<std::string> ports;
    for (const char* symbol : kChannelSymbols)
        ports.push_back(client + ":" + direction + "_" + symbol);
    return ports;
}

// Waits until the process has written `text` to its standard error `count`
// times in all.
bool waitForError(BackgroundProcess& process, const std::string& text, int count, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::string errors = process.errorText();
        int found = 0;
        for (std::size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + text.size()))
            ++found;
        if (found >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline || !process.running())
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// jalv's console answers `help` on standard error (which is not buffered)
// once it has done every command before it, or, the first time, once jalv
// has set up its ports and is running.
bool consoleAnswers(BackgroundProcess& jalv, int timesAsked)
{
    return jalv.send("help\n") && waitForError(jalv, "Commands:", timesAsked, 30s);
}

// jalv running the plug-in under the client name `name`, each control given
// as SYMBOL=VALUE, once it runs. The instances start one after the other:
// each writes its ports' metadata into the database that all JACK programs
// of a user share as it starts, and one run in which sixteen started
// together hung in that database's locks, the server with them. One at a
// time costs a few seconds.
std::unique_ptr<BackgroundProcess> startJalv(const JackServer& server, const std::filesystem::path& directory,
                                             const std::string& name, const std::vector<std::string>& controls = {})
{
    std::vector<std::string> command = {HALVORIN_JALV, "-x", "-n", name};
    for (const std::string& control : controls)
        command.insert(command.end(), {"-c", control});
    command.push_back(kLv2PluginUri);
    auto jalv = std::make_unique<BackgroundProcess>(command, server.clientEnvironment(), directory / (name + ".log"));
    EXPECT_TRUE(consoleAnswers(*jalv, 1)) << name << " did not start:\n" << jalv->logText();
    return jalv;
}

// The first frame at which any channel is not zero, or the block's length.
std::int32_t firstSound(const AudioBlock& block)
{
    for (std::int32_t i = 0; i < block.frames; ++i)
        for (const auto& channel : block.channels)
            if (channel[static_cast<std::size_t>(i)] != 0.0f)
                return i;
    return block.frames;
}

AudioBlock framesFrom(const AudioBlock& block, std::int32_t first, std::int32_t frames)
{
    AudioBlock part(frames);
    for (std::size_t c = 0; c < 4; ++c)
        std::copy_n(block.channels[c].begin() + first, frames, part.channels[c].begin());
    return part;
}

const FactoryPreset& factoryPreset(std::string_view name)
{
    return *std::find_if(kFactoryPresets.begin(), kFactoryPresets.end(),
                         [&](const FactoryPreset& preset) { return preset.name == name; });
}

// Resident memory of a process in KiB, from /proc.
long residentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

#define SKIP_UNLESS_INSTALLED(program, package)                                                          \
    if (!std::filesystem::exists(program))                                                                \
    GTEST_SKIP() << program << " is not installed (Debian package " package                              \
                 << ", which scripts/test installs when run as root)"

struct LiveCase {
    std::string name;                  // the JACK client's name
    std::vector<std::string> controls; // jalv's -c SYMBOL=VALUE
    std::string preset;                // loaded from jalv's console when not empty
};

TEST(LiveUnderJack, JalvPlaysTheOfflineRenderBitForBit)
{
    SKIP_UNLESS_INSTALLED(HALVORIN_JALV, "jalv");
    TestDirectory directory;
    JackServer server(HALVORIN_JACKD, directory.path, kRate, kPeriod);
    if (!server.unavailable().empty())
        GTEST_SKIP() << server.unavailable();

    const std::vector<LiveCase> cases = {
        {"halvorin-controls",
         {"room_size=0.9", "damping=75", "spread=50", "method=0", "left_right=50", "down_up=-50", "wet_level=-6",
          "dry_level=0"},
         ""},
        {"halvorin-preset", {}, "Small Room"},
        // The room of 44.1 kHz at the session's 48 kHz.
        {"halvorin-tuning", {"tuning=1", "room_size=0.3", "damping=20"}, ""},
    };
    std::vector<std::unique_ptr<BackgroundProcess>> hosts;
    for (const LiveCase& c : cases)
        hosts.push_back(startJalv(server, directory.path, c.name, c.controls));
    ASSERT_FALSE(HasFailure());
    PlayRecordClient client(server.name(), "halvorin-player", static_cast<int>(cases.size()));
    ASSERT_EQ(client.error(), "");
    ASSERT_EQ(client.sampleRate(), kRate);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        ASSERT_TRUE(client.waitForPort(cases[k].name + ":out_x", 30s)) << hosts[k]->logText();
        ASSERT_EQ(client.connect(static_cast<int>(k), jalvPorts(cases[k].name, "in"),
                                 jalvPorts(cases[k].name, "out")),
                  "");
        if (!cases[k].preset.empty()) {
            // jalv's console applies a preset only after `presets` has loaded
            // them all.
            ASSERT_TRUE(hosts[k]->send("presets\npreset " + lv2::presetUri(cases[k].preset) + "\n"));
            ASSERT_TRUE(consoleAnswers(*hosts[k], 2)) << hosts[k]->logText();
        }
    }

    // A noise burst, then its tail; the recording is longer than the tail
    // compared by the trip through JACK and back.
    constexpr std::int32_t kTailFrames = 72000;
    constexpr std::int32_t kRecordFrames = kTailFrames + 24000;
    const AudioBlock input = burstThenSilence(kBurstFrames, kRecordFrames, 29);
    client.playOnce(input, kRecordFrames);
    ASSERT_TRUE(client.waitUntilRecorded(60s));
    const int xruns = client.xruns();

    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        Lv2Instance reference(kRate);
        for (const std::string& control : cases[k].controls) {
            const std::size_t equals = control.find('=');
            reference.set(control.substr(0, equals), std::stof(control.substr(equals + 1)));
        }
        if (!cases[k].preset.empty()) {
            const PresetValues preset = loadPreset(factoryPreset(cases[k].preset));
            ASSERT_TRUE(preset.problems.empty());
            for (const auto& [symbol, value] : preset.values)
                reference.set(symbol, value);
        }
        reference.activate();
        const AudioBlock expected = reference.process(input, static_cast<std::int32_t>(kPeriod));
        const AudioBlock& recorded = client.recording(static_cast<int>(k));

        // JACK delivers whole periods, and the loop from our client through
        // jalv and back adds a delay of its own: the offset is where the
        // sound begins, in the recording and in the render.
        const std::int32_t expectedStart = firstSound(expected);
        const std::int32_t recordedStart = firstSound(recorded);
        ASSERT_LT(expectedStart, kBurstFrames);
        ASSERT_LT(recordedStart, recorded.frames) << "nothing came back from jalv";
        const std::int32_t offset = recordedStart - expectedStart;
        ASSERT_GE(offset, 0);
        ASSERT_LE(offset, kRecordFrames - kTailFrames);
        std::cout << "JACK " << cases[k].name << ": the recording is the render " << offset << " frames ("
                  << static_cast<double>(offset) / kPeriod << " periods) later\n";

        const std::int32_t compared = kRecordFrames - offset;
        std::string difference;
        EXPECT_TRUE(sameBits(framesFrom(recorded, offset, compared), framesFrom(expected, 0, compared), &difference))
            << difference << " (" << xruns << " xruns while recording)";
    }
    for (auto& host : hosts)
        EXPECT_EQ(host->stop(BackgroundProcess::StopRequest::EndOfInput), 0) << host->logText();
}

// What one run of many clients side by side showed.
struct SoakFigures {
    int xruns = 0;
    double averageLoad = 0.0;
    double maximumLoad = 0.0;
    bool realtime = false;
};

std::string describe(const std::string& clients, const SoakFigures& figures)
{
    std::ostringstream text;
    text.precision(3);
    text << clients << ", " << std::chrono::duration_cast<std::chrono::seconds>(kSoakTime).count() << " s at "
         << kRate << " Hz in periods of " << kPeriod << " frames"
         << (figures.realtime ? ", real-time scheduling" : ", no real-time scheduling") << ": " << figures.xruns
         << " xruns, DSP load " << figures.averageLoad << " % on average, " << figures.maximumLoad << " % at most";
    return text.str();
}

// Plays a looped signal through `clients` for the soak time, and returns
// the xruns and DSP load meanwhile. Each group of the player is connected
// to one client's ports, as `portsOf` names them (inputs, outputs);
// `measureFromHere` runs when the measured time begins, after a short warm-up.
template <typename PortsOf>
SoakFigures soak(PlayRecordClient& player, int clients, PortsOf portsOf, const std::function<void()>& measureFromHere)
{
    SoakFigures figures;
    for (int g = 0; g < clients; ++g) {
        const auto [inputs, outputs] = portsOf(g);
        if (!player.waitForPort(outputs.back(), 30s)) {
            ADD_FAILURE() << "no port " << outputs.back();
            return figures;
        }
        EXPECT_EQ(player.connect(g, inputs, outputs), "");
    }
    // A burst every half second, so that every instance always has a tail.
    player.playInALoop(burstThenSilence(kBurstFrames, static_cast<std::int32_t>(kRate / 2), 31));
    std::this_thread::sleep_for(2s);

    figures.realtime = player.realtime();
    const int xrunsBefore = player.xruns();
    measureFromHere();
    double loadSum = 0.0;
    int loadSamples = 0;
    const auto end = std::chrono::steady_clock::now() + kSoakTime;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        const double load = player.dspLoad();
        loadSum += load;
        ++loadSamples;
        figures.maximumLoad = std::max(figures.maximumLoad, load);
    }
    figures.xruns = player.xruns() - xrunsBefore;
    figures.averageLoad = loadSamples > 0 ? loadSum / loadSamples : 0.0;
    return figures;
}

TEST(LiveUnderJack, SixteenInstancesRunForAMinuteBesidePassThroughClients)
{
    SKIP_UNLESS_INSTALLED(HALVORIN_JALV, "jalv");
    SKIP_UNLESS_INSTALLED(HALVORIN_JACK_THRU, "jackd2");
    TestDirectory directory;

    SoakFigures plugin;
    {
        JackServer server(HALVORIN_JACKD, directory.path, kRate, kPeriod);
        if (!server.unavailable().empty())
            GTEST_SKIP() << server.unavailable();
        std::vector<std::unique_ptr<BackgroundProcess>> hosts;
        for (int i = 0; i < kInstances && !HasFailure(); ++i)
            hosts.push_back(startJalv(server, directory.path, "halvorin-" + std::to_string(i + 1)));
        ASSERT_FALSE(HasFailure());
        auto playerClient = std::make_unique<PlayRecordClient>(server.name(), "halvorin-player", kInstances);
        PlayRecordClient& player = *playerClient;
        ASSERT_EQ(player.error(), "");
        std::vector<long> memoryBefore(kInstances);
        std::vector<std::int64_t> heardBefore(kInstances);
        std::int64_t playedBefore = 0;
        plugin = soak(
            player, kInstances,
            [](int g) {
                const std::string name = "halvorin-" + std::to_string(g + 1);
                return std::pair{jalvPorts(name, "in"), jalvPorts(name, "out")};
            },
            [&] {
                playedBefore = player.framesPlayed();
                for (int i = 0; i < kInstances; ++i) {
                    const auto index = static_cast<std::size_t>(i);
                    memoryBefore[index] = residentKib(hosts[index]->pid());
                    heardBefore[index] = player.framesHeard(i);
                }
            });
        const std::int64_t played = player.framesPlayed() - playedBefore;
        for (int i = 0; i < kInstances; ++i) {
            SCOPED_TRACE("instance " + std::to_string(i + 1));
            BackgroundProcess& host = *hosts[static_cast<std::size_t>(i)];
            ASSERT_TRUE(host.running()) << host.logText();
            const std::int64_t heard = player.framesHeard(i) - heardBefore[static_cast<std::size_t>(i)];
            const long memoryAfter = residentKib(host.pid());
            // The tail never ends while the signal loops, so nearly every
            // frame carries sound; a period dropped in an xrun costs a few.
            EXPECT_GT(heard, played * 9 / 10) << "of " << played << " frames played";
            // Nothing grows while it runs: the memory a leak in the audio
            // path would take at some 11000 runs a minute is far more.
            EXPECT_LE(memoryAfter, memoryBefore[static_cast<std::size_t>(i)] + 256);
            std::cout << "JACK instance " << i + 1 << ": sound in " << heard << " of " << played
                      << " frames; resident memory " << memoryBefore[static_cast<std::size_t>(i)] << " KiB, then "
                      << memoryAfter << " KiB\n";
        }
        // Each quits at the end of its console input, as when a user types
        // Ctrl-D, and so does the server on SIGTERM, all without error.
        playerClient.reset();
        for (auto& host : hosts)
            EXPECT_EQ(host->stop(BackgroundProcess::StopRequest::EndOfInput), 0) << host->logText();
        EXPECT_EQ(server.stop(), 0);
    }

    SoakFigures passThrough;
    {
        JackServer server(HALVORIN_JACKD, directory.path, kRate, kPeriod);
        ASSERT_EQ(server.unavailable(), "");
        PlayRecordClient player(server.name(), "halvorin-player", kInstances);
        ASSERT_EQ(player.error(), "");
        // One after the other, as the plug-in's hosts were started.
        std::vector<std::unique_ptr<BackgroundProcess>> clients;
        for (int i = 0; i < kInstances; ++i) {
            const std::string name = "thru-" + std::to_string(i + 1);
            clients.push_back(std::make_unique<BackgroundProcess>(
                std::vector<std::string>{HALVORIN_JACK_THRU, name}, server.clientEnvironment(),
                directory.path / (name + ".log")));
            ASSERT_TRUE(player.waitForPort(name + ":output_2", 30s)) << clients.back()->logText();
        }
        passThrough = soak(
            player, kInstances,
            [](int g) {
                const std::string name = "thru-" + std::to_string(g + 1);
                return std::pair{std::vector<std::string>{name + ":input_1", name + ":input_2"},
                                 std::vector<std::string>{name + ":output_1", name + ":output_2"}};
            },
            [] {});
        for (int i = 0; i < kInstances; ++i)
            EXPECT_GT(player.framesHeard(i), 0) << "pass-through client " << i + 1;
    }
    std::cout << "JACK figures: " << describe("16 jalv running the plug-in", plugin) << "\n"
              << "JACK figures: " << describe("16 jack_thru (the baseline)", passThrough) << "\n";
    // One line for the summary of scripts/test.
    std::cout.precision(3);
    std::cout << "JACK summary: " << kPeriod << "-frame periods" << (plugin.realtime ? ", real-time" : "")
              << "; 16 jalv " << plugin.xruns << " xruns, DSP load " << plugin.averageLoad << " % (at most "
              << plugin.maximumLoad << " %); 16 jack_thru " << passThrough.xruns << " xruns, "
              << passThrough.averageLoad << " % (at most " << passThrough.maximumLoad << " %)\n";
}

} // namespace
} // namespace halvorin::test
