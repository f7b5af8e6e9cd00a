// End-to-end runs of the halvorin-render binary on small generated files:
// first against stand-in plug-ins that pass audio through or report the
// host's calls, then against the real plug-in, compared bit for bit with the
// plug-in driven directly.
#include "DirectHost.h"
#include "RenderTestSupport.h"

#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace halvorin::render::test {
namespace {

// The end of --list: the factory presets, by the table's names.
std::string presetListing()
{
    // The leading newline gives the blank line that parts the presets from what --list prints
    // before them.
    std::string text = "\n--preset NAME sets all 11 parameters, before any --set:\n";
    for (const FactoryPreset& preset : kFactoryPresets)
        text.append("  ").append(preset.name).append("\n");
    return text;
}

// --- Against the stand-in plug-ins -----------------------------------------

TEST(RenderWithProbe, HostCallsBlocksAndSettingsReachThePlugin)
{
    ScratchFolder folder;
    writeSound(folder.file("in.wav"), ambixSound(1000, 48000));
    // Back<->Front at 1 switches the probe to reporting; Level, named in
    // another case, is what it reports once opened and resumed.
    const ToolRun run = runTool({"--plugin", kProbe, "--block", "300", "--tail", "0.01", "--set-host",
                                 "back<->front=1", "--set-host", "LEVEL=0.5", folder.file("in.wav"),
                                 folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 48 kHz renders, with one line saying the reverb is tuned for 44.1 kHz,
    // then the settings, each with the plug-in's display.
    EXPECT_EQ(lineCount(run.err), 3) << run.err;
    EXPECT_EQ(run.err.rfind("halvorin-render: warning: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("48000 Hz"), std::string::npos);
    EXPECT_NE(run.err.find("44100 Hz"), std::string::npos);
    EXPECT_NE(run.err.find("\nhalvorin-render: Back<->Front = host value 1 (display 1.000%)\n"
                           "halvorin-render: Level = host value 0.5 (display 0.500)\n"),
              std::string::npos) << run.err;

    const Sound out = readSound(folder.file("out.wav"));
    EXPECT_EQ(out.sampleRate, 48000);
    // 1000 + 480 = 1480 frames make four blocks of 300 and one of 280. The input ends inside the
    // fourth block, frames 900 to 1199, so the tail fills that block up instead of starting a new
    // one.
    ASSERT_EQ(out.frames(), 1000 + 480); // the tail: 0.01 s at 48 kHz
    // In its reporting mode the probe writes what it was told into the four channels: the frames
    // of the current call, the sample rate, the block size and Level. Channel 2 stays at 300
    // through the last call of 280, so it is the size announced beforehand, not that of the call.
    for (std::int64_t i = 0; i < out.frames(); ++i) {
        ASSERT_EQ(out.at(i, 0), i < 1200 ? 300.0f : 280.0f) << "frame " << i; // 4 x 300, then 280
        ASSERT_EQ(out.at(i, 1), 48000.0f);
        ASSERT_EQ(out.at(i, 2), 300.0f);
        ASSERT_EQ(out.at(i, 3), 0.5f);
    }
}

TEST(RenderWithProbe, AmbixPassesThroughBitForBitWithSilenceAppended)
{
    ScratchFolder folder;
    const Sound in = ambixSound(700);
    writeSound(folder.file("in.wav"), in);
    const ToolRun run = runTool({"--plugin", kProbe, "--tail", "0.01", folder.file("in.wav"),
                                 folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, ""); // no progress bar off a terminal, no notes
    EXPECT_EQ(run.out, "");

    const Sound out = readSound(folder.file("out.wav"));
    // The extensible header readers expect of four float channels.
    EXPECT_EQ(out.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
    const std::string header = readText(folder.file("out.wav")).substr(0, 512);
    EXPECT_EQ(header.substr(0, 4), "RIFF"); // small: no RF64
    // WAVE_FORMAT_EXTENSIBLE with a channel mask of 0: AmbiX channels are no speakers.
    const std::size_t fmt = header.find("fmt ");
    ASSERT_NE(fmt, std::string::npos);
    // Offset 8 passes the chunk's name and its size, four bytes each. The format tag 0xFFFE is
    // stored low byte first, as FE FF.
    EXPECT_EQ(header.substr(fmt + 8, 2), "\xFE\xFF");
    // The mask lies 20 bytes into the chunk's data, after 16 bytes of the basic format, 2 for the
    // extension's size and 2 for the valid bits; 8 + 20 = 28. The string is built by count because
    // a literal of zero bytes would compare as empty.
    EXPECT_EQ(header.substr(fmt + 28, 4), std::string(4, '\0'));
    EXPECT_FALSE(out.bFormatFlag);
    ASSERT_EQ(out.frames(), 700 + 441);
    std::vector<float> expected = in.samples;
    expected.resize(out.samples.size(), 0.0f);
    // Bits are compared because == on floats takes -0.0 for 0.0.
    EXPECT_EQ(bitsOf(out.samples), bitsOf(expected));
    // Naming the whole folder also shows that no temporary file is left behind.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(RenderWithProbe, SettingByIndexAndIntegerOutput)
{
    ScratchFolder folder;
    const Sound in = ambixSound(200);
    writeSound(folder.file("in.wav"), in);
    const ToolRun run = runTool({"--plugin", kProbe, "--tail", "0", "--set-host", "0=0.25", "--format",
                                 "pcm24", folder.file("in.wav"), folder.file("out.aiff")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Sound out = readSound(folder.file("out.aiff"));
    EXPECT_EQ(out.format, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    ASSERT_EQ(out.samples.size(), in.samples.size());
    // Parameter 0 of the probe is Level, by which it scales the audio. The quarter itself is exact
    // in float, but the file stores 24 bits, so each sample may be off by up to one step, 2^-23.
    for (std::size_t i = 0; i < in.samples.size(); ++i)
        ASSERT_NEAR(out.samples[i], in.samples[i] * 0.25f, 1.0 / 8388608.0) << i; // 24-bit steps
}

TEST(RenderWithProbe, MonoFeedsWAndSilencesTheRest)
{
    ScratchFolder folder;
    Sound in;
    in.channels = 1;
    in.samples = testSignal(300, 1);
    writeSound(folder.file("mono.wav"), in);
    const ToolRun run = runTool({"--plugin", kProbe, "--mono", "--tail", "0", folder.file("mono.wav"),
                                 folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Sound out = readSound(folder.file("out.wav"));
    ASSERT_EQ(out.channels, 4);
    ASSERT_EQ(out.frames(), 300);
    for (std::int64_t i = 0; i < 300; ++i) {
        ASSERT_EQ(out.at(i, 0), in.samples[static_cast<std::size_t>(i)]);
        ASSERT_EQ(out.at(i, 1), 0.0f);
        ASSERT_EQ(out.at(i, 2), 0.0f);
        ASSERT_EQ(out.at(i, 3), 0.0f);
    }
}

// The test's own channel conversions of interleaved frames, written apart from
// the tool's: FuMa (W, X, Y, Z; W at -3 dB) to AmbiX (W, Y, Z, X) and back,
// W scaled in double precision and rounded once.
std::vector<float> fumaToAmbix(std::vector<float> frames)
{
    // Frames are four samples wide, so the length must be a multiple of four, or the last step
    // reads past the end.
    for (std::size_t i = 0; i < frames.size(); i += 4) {
        // All four are copied out before any is written, since the channels trade places in the
        // same vector. A frame (0.5, 1, 2, 3) becomes about (0.7071, 2, 3, 1).
        const float w = frames[i], x = frames[i + 1], y = frames[i + 2], z = frames[i + 3];
        frames[i] = static_cast<float>(static_cast<double>(w) * 1.4142135623730951);
        frames[i + 1] = y;
        frames[i + 2] = z;
        frames[i + 3] = x;
    }
    return frames;
}

// The channel order is restored exactly, but W comes back only to within float rounding, so a FuMa
// file that went through the tool cannot simply be compared with its own samples.
std::vector<float> ambixToFuma(std::vector<float> frames)
{
    for (std::size_t i = 0; i < frames.size(); i += 4) {
        // A frame (1, 2, 3, 4) in AmbiX order becomes about (0.7071, 4, 2, 3).
        const float w = frames[i], y = frames[i + 1], z = frames[i + 2], x = frames[i + 3];
        frames[i] = static_cast<float>(static_cast<double>(w) * 0.7071067811865476);
        frames[i + 1] = x;
        frames[i + 2] = y;
        frames[i + 3] = z;
    }
    return frames;
}

// FuMa in, through an AmbiX plug-in that passes audio through, FuMa out: the
// channels come back in place, W after its two roundings.
std::vector<float> fumaRoundTrip(const std::vector<float>& fuma)
{
    return ambixToFuma(fumaToAmbix(fuma));
}

TEST(RenderWithProbe, FumaIsDetectedByItsFlagOrForcedAndGoesBackOutAsFuma)
{
    ScratchFolder folder;
    Sound flagged = ambixSound(400, 44100, 7);
    flagged.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    flagged.bFormatFlag = true;
    writeSound(folder.file("flagged.amb"), flagged);
    // The three files share the same samples and differ only in flag, header or name, so one
    // expected result serves for all of them.
    Sound plain = flagged;
    plain.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    plain.bFormatFlag = false;
    writeSound(folder.file("plain.wav"), plain);
    // What sox writes for -t amb with float samples: extensible, no flag.
    Sound unflagged = flagged;
    unflagged.bFormatFlag = false;
    writeSound(folder.file("unflagged.amb"), unflagged);

    // By its flag; forced, for a file without one; by the name .amb alone.
    const std::vector<std::vector<std::string>> runs = {
        {folder.file("flagged.amb"), folder.file("out1.wav")},
        {"--fuma", folder.file("plain.wav"), folder.file("out2.wav")},
        {folder.file("unflagged.amb"), folder.file("out4.wav")}};
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::vector<std::string> arguments = {"--plugin", kProbe, "--tail", "0"};
        arguments.insert(arguments.end(), runs[r].begin(), runs[r].end());
        const ToolRun run = runTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("FuMa"), std::string::npos) << run.err;
        const Sound out = readSound(runs[r].back());
        EXPECT_TRUE(out.bFormatFlag);
        EXPECT_EQ(out.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
        EXPECT_EQ(bitsOf(out.samples), bitsOf(fumaRoundTrip(flagged.samples)));
    }
    const ToolRun byName = runTool({"--plugin", kProbe, "--tail", "0", "--quiet", folder.file("unflagged.amb"),
                                    folder.file("out5.wav")});
    // --quiet does not hold this warning back. The whole of stderr is compared, so a second line
    // would fail as well.
    EXPECT_EQ(byName.err, "halvorin-render: warning: " + folder.file("unflagged.amb") +
                              " has no B-format flag; read as FuMa (W, X, Y, Z; W at -3 dB) since it is named "
                              ".amb, and written back as FuMa (--ambix if AmbiX)\n");
    // --ambix overrides the name and the flag alike: the channels pass as they are.
    for (const std::string name : {"unflagged.amb", "flagged.amb"}) {
        const ToolRun ambix = runTool({"--plugin", kProbe, "--tail", "0", "--quiet", "-y", "--ambix",
                                       folder.file(name), folder.file("out6.wav")});
        ASSERT_EQ(ambix.exitCode, 0) << ambix.err;
        EXPECT_EQ(ambix.err, "") << name;
        const Sound out = readSound(folder.file("out6.wav"));
        EXPECT_FALSE(out.bFormatFlag) << name;
        // Both files hold the samples of flagged, so W too must come back without a scaling or a
        // rounding.
        EXPECT_EQ(bitsOf(out.samples), bitsOf(flagged.samples)) << name;
    }
    // The flag survives plain AmbiX input only when asked for by .amb, which
    // is FuMa by definition; --quiet drops the note.
    writeSound(folder.file("ambix.wav"), ambixSound(10));
    const ToolRun run = runTool({"--plugin", kProbe, "--tail", "0", "--quiet", folder.file("ambix.wav"),
                                 folder.file("out3.amb")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Sound out = readSound(folder.file("out3.amb"));
    EXPECT_TRUE(out.bFormatFlag);
    const Sound ambix = readSound(folder.file("ambix.wav"));
    // X, Y and Z only change places, so exact equality holds for them; W is scaled and is not
    // compared here.
    EXPECT_EQ(out.at(5, 1), ambix.at(5, 3)); // FuMa X from AmbiX ACN 3
    EXPECT_EQ(out.at(5, 2), ambix.at(5, 1)); // FuMa Y from ACN 1
    EXPECT_EQ(out.at(5, 3), ambix.at(5, 2)); // FuMa Z from ACN 2
}

// One way to ask for an impulse and the single frame it should give. The arguments go between the
// probe's options and the output path, so they need name no file.
struct ImpulseCase {
    std::vector<std::string> arguments;
    // In the order of the output channels 0 to 3. The table fills them by position, so the last
    // number of a case is X, the front-back axis.
    float w, y, z, x;
};

// GoogleTest finds this overload through the type's namespace and prints the arguments on failure
// in place of the struct's raw bytes.
void PrintTo(const ImpulseCase& c, std::ostream* os)
{
    for (const std::string& argument : c.arguments)
        *os << argument << ' ';
}

class ImpulseWithProbe : public testing::TestWithParam<ImpulseCase> {};

TEST_P(ImpulseWithProbe, IsOneEncodedFrameThenTheTail)
{
    ScratchFolder folder;
    std::vector<std::string> arguments = {"--plugin", kProbe, "--tail", "0.001"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    arguments.push_back(folder.file("ir.wav"));
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Sound out = readSound(folder.file("ir.wav"));
    EXPECT_EQ(out.sampleRate, 44100);
    // One frame of impulse, then 0.001 s at 44100 Hz, 44.1 rounded to 44 frames.
    ASSERT_EQ(out.frames(), 1 + 44);
    EXPECT_EQ(out.at(0, 0), GetParam().w);
    EXPECT_EQ(out.at(0, 1), GetParam().y);
    EXPECT_EQ(out.at(0, 2), GetParam().z);
    EXPECT_EQ(out.at(0, 3), GetParam().x);
    for (std::size_t i = 4; i < out.samples.size(); ++i)
        ASSERT_EQ(out.samples[i], 0.0f) << i;
    // The RT60 report of an impulse render: a click has no decay to measure.
    EXPECT_NE(run.out.find("W  RT60 not measurable"), std::string::npos) << run.out;
}

const double kDeg = 3.14159265358979323846 / 180.0;

// The two numbers are azimuth, counted towards the left, and elevation: 90,0 gives Y = 1, 180,0
// gives X = -1 and 0,-90 gives Z = -1. For 30,45 the frame is about Y 0.3536, Z 0.7071, X 0.6124.
// The axis cases demand exact zeros, which plain trigonometry misses: the cosine of 90 * kDeg is
// about 6e-17, not 0. Both ways of giving an option its value, after a space and after "=", are
// used.
INSTANTIATE_TEST_SUITE_P(
    Table, ImpulseWithProbe,
    testing::Values(ImpulseCase{{"--impulse"}, 1, 0, 0, 0},
                    ImpulseCase{{"--impulse-direction", "90,0"}, 1, 1, 0, 0},
                    ImpulseCase{{"--impulse-direction=180,0"}, 1, 0, 0, -1},
                    ImpulseCase{{"--impulse-direction", "0,-90"}, 1, 0, -1, 0},
                    ImpulseCase{{"--impulse-direction", "30,45"}, 1,
                                static_cast<float>(std::sin(30 * kDeg) * std::cos(45 * kDeg)),
                                static_cast<float>(std::sin(45 * kDeg)),
                                static_cast<float>(std::cos(30 * kDeg) * std::cos(45 * kDeg))}));

TEST(RenderWithProbe, ListPrintsEachParameterAsThePluginReportsIt)
{
    // The setting is made before the listing, so Room size shows 0.75 while the other two rows
    // keep the probe's defaults.
    const ToolRun run = runTool({"--plugin", kProbe, "--list", "--set-host", "room SIZE=0.75"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Another plug-in's displays mean nothing the tool knows: no true
    // values, and host values only.
    EXPECT_EQ(run.out, "index  name          label  host value  display\n"
                       "0      Level         x      1           1.000\n"
                       "1      Room size     size   0.75        0.750\n"
                       "2      Back<->Front  %      0.5         0.500\n"
                       "\n"
                       "The tool reads the displays of Halvorin 2 only: set these parameters with\n"
                       "--set-host NAME=VALUE, the host value 0..1 that automation stores.\n" +
                       presetListing());
    EXPECT_EQ(run.err, "");
}

TEST(RenderWithProbe, TheOldEntryNameServesToo)
{
    const ToolRun run = runTool({"--plugin", PROBE_LIBRARY_OLDENTRY, "--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Room size"), std::string::npos);
}

// --- Failures ---------------------------------------------------------------

struct FailureCase {
    // Becomes the last part of the test's name through caseName, so it must be unique in the table
    // and made of letters, digits and underscores.
    std::string name;
    std::vector<std::string> arguments; // "@in4" etc. stand for files made in the scratch folder
    // In the table 2 goes with a command line that cannot be carried out as given, and 1 with a
    // file, plug-in or program that is missing or does not fit.
    int exitCode;
    std::string message;
    // Variables set for the run. The default lets a case leave it out, as all but PlotterMissing
    // do.
    std::map<std::string, std::string> environment = {};
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderFailure : public testing::TestWithParam<FailureCase> {};

// Turns a table case into real arguments. The table is built before any scratch folder exists, so
// it can only mark files: "@in4.wav" becomes the path of in4.wav in this folder, "@probe" the
// probe library, and an argument without "@" passes unchanged.
std::vector<std::string> substitute(const std::vector<std::string>& arguments, const ScratchFolder& folder)
{
    std::vector<std::string> result;
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument[0] != '@')
            result.push_back(argument);
        else if (argument == "@probe")
            result.push_back(kProbe);
        else
            result.push_back(folder.file(argument.substr(1)));
    }
    return result;
}

// Makes the files the table's "@" names refer to. missing.wav, none.so and the folder nowhere are
// not made, because their absence is what those cases test.
void makeInputs(const ScratchFolder& folder)
{
    writeSound(folder.file("in4.wav"), ambixSound(100));
    Sound stereo;
    stereo.channels = 2;
    stereo.samples = testSignal(100, 2);
    writeSound(folder.file("in2.wav"), stereo);
    Sound mono;
    mono.channels = 1;
    mono.samples = testSignal(100, 1);
    writeSound(folder.file("in1.wav"), mono);
    Sound au = ambixSound(100);
    au.format = SF_FORMAT_AU | SF_FORMAT_FLOAT;
    writeSound(folder.file("in.au"), au);
    writeText(folder.file("text.wav"), "not audio, only words\n");
    writeText(folder.file("text.so"), "not a library either\n");
    ::mkdir(folder.file("folder.wav").c_str(), 0755);
}

// Each case runs twice, each time in a fresh folder: once with no output in place, once over an
// earlier one. Either way the folder must end as it began.
TEST_P(RenderFailure, SaysWhatInOneLineAndLeavesNoOutputOrAnEarlierOneIntact)
{
    const FailureCase& c = GetParam();
    for (const bool earlierOutput : {false, true}) {
        SCOPED_TRACE(earlierOutput ? "with an earlier output" : "without an earlier output");
        ScratchFolder folder;
        makeInputs(folder);
        if (earlierOutput) {
            writeText(folder.file("out.wav"), "earlier output");
            writeText(folder.file("plot.png"), "earlier plot");
        }
        // Taken after the inputs and any earlier outputs are written, so a leftover temporary file
        // or a half-written output shows up as a difference.
        const std::vector<std::string> before = folder.entries();
        // With --overwrite, so that the failure under test is what stops it.
        std::vector<std::string> arguments = substitute(c.arguments, folder);
        if (earlierOutput)
            arguments.insert(arguments.begin(), "--overwrite");
        const ToolRun run = runTool(arguments, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err.rfind("halvorin-render: ", 0), 0u) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(folder.entries(), before);
        if (earlierOutput) {
            EXPECT_EQ(readText(folder.file("out.wav")), "earlier output");
            EXPECT_EQ(readText(folder.file("plot.png")), "earlier plot");
        }
    }
}

// A table case's own name, for the test's name.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The probe has parameters 0 to 2, so index 3 is the first one past the end. In
// DisplayOfAnotherPlugin the typed "level" comes back as the plug-in's own "Level", so the name
// was looked up before the setting was refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderFailure,
    testing::Values(
        FailureCase{"UnknownOption", {"--plugin", "@probe", "--loud", "@in4.wav", "@out.wav"}, 2, "unknown option --loud"},
        FailureCase{"HostValueAboveOne", {"--plugin", "@probe", "--set-host", "level=2", "@in4.wav", "@out.wav"}, 2, "--set-host level=2: the host value 2 is not a number from 0 to 1"},
        FailureCase{"DisplayOfAnotherPlugin", {"--plugin", "@probe", "--set", "level=0.5", "@in4.wav", "@out.wav"}, 2, "--set Level=0.5: the tool reads displays of Halvorin 2 only; give the host value 0..1 with --set-host \"Level=VALUE\""},
        FailureCase{"UnknownParameterName", {"--plugin", "@probe", "--set-host", "loudness=0.5", "@in4.wav", "@out.wav"}, 2, "no parameter 'loudness'"},
        FailureCase{"UnknownParameterIndex", {"--plugin", "@probe", "--set-host", "3=0.5", "@in4.wav", "@out.wav"}, 2, "no parameter '3'"},
        FailureCase{"UnknownOutputType", {"--plugin", "@probe", "@in4.wav", "@out.mp3"}, 2, "cannot tell the file type"},
        FailureCase{"MissingInput", {"--plugin", "@probe", "@missing.wav", "@out.wav"}, 1, "missing.wav: No such file or directory"},
        FailureCase{"InputIsAFolder", {"--plugin", "@probe", "@folder.wav", "@out.wav"}, 1, "it is a folder"},
        FailureCase{"InputIsNotAudio", {"--plugin", "@probe", "@text.wav", "@out.wav"}, 1, "text.wav as audio"},
        FailureCase{"UnsupportedInputType", {"--plugin", "@probe", "@in.au", "@out.wav"}, 1, "in AU (Sun/NeXT) format; WAV, W64, AIFF, FLAC or CAF is expected"},
        FailureCase{"TwoChannels", {"--plugin", "@probe", "@in2.wav", "@out.wav"}, 1, "has 2 channels; 4 are expected"},
        FailureCase{"OneChannelWithoutMono", {"--plugin", "@probe", "@in1.wav", "@out.wav"}, 1, "has 1 channel; 4 are expected (first-order AmbiX: W, Y, Z, X), or give --mono"},
        FailureCase{"MonoOfFourChannels", {"--plugin", "@probe", "--mono", "@in4.wav", "@out.wav"}, 1, "has 4 channels; --mono expects 1"},
        FailureCase{"PluginMissing", {"--plugin", "@none.so", "@in4.wav", "@out.wav"}, 1, "cannot load the plug-in"},
        FailureCase{"PluginNotALibrary", {"--plugin", "@text.so", "@in4.wav", "@out.wav"}, 1, "cannot load the plug-in"},
        FailureCase{"PluginWithoutEntryPoint", {"--plugin", PROBE_LIBRARY_NOENTRY, "@in4.wav", "@out.wav"}, 1, "has no entry point VSTPluginMain"},
        FailureCase{"PluginAnswersNull", {"--plugin", PROBE_LIBRARY_NULL, "@in4.wav", "@out.wav"}, 1, "answered null"},
        FailureCase{"PluginIsStereo", {"--plugin", PROBE_LIBRARY_STEREO, "@in4.wav", "@out.wav"}, 1, "is a 2-in/2-out effect; a 4-in/4-out effect is expected"},
        FailureCase{"PluginBadMagic", {"--plugin", PROBE_LIBRARY_BADMAGIC, "@in4.wav", "@out.wav"}, 1, "not an effect record"},
        FailureCase{"PluginCannotReplace", {"--plugin", PROBE_LIBRARY_NOREPLACING, "@in4.wav", "@out.wav"}, 1, "no replacing process call"},
        FailureCase{"OutputFolderMissing", {"--plugin", "@probe", "@in4.wav", "@nowhere/out.wav"}, 1, "cannot write"},
        // The plot is drawn last; when it fails, the audio is not kept either.
        FailureCase{"PlotterMissing", {"--plugin", "@probe", "--plot", "@plot.png", "@in4.wav", "@out.wav"}, 1, "cannot run gnuplot", {{"PATH", "/nonexistent"}}}),
    caseName<FailureCase>);

TEST(RenderRefuses, TheInputAsOutputUnderAnyName)
{
    ScratchFolder folder;
    writeSound(folder.file("in.wav"), ambixSound(50));
    ::mkdir(folder.file("sub").c_str(), 0755);
    // A hard link is a second name for the same file, which no comparison of paths can reveal. The
    // detour through sub needs that folder to exist, or the path would not resolve.
    ASSERT_EQ(::link(folder.file("in.wav").c_str(), folder.file("hardlink.wav").c_str()), 0);
    const std::string original = readText(folder.file("in.wav"));
    for (const std::string& output : {folder.file("in.wav"), folder.file("sub/../in.wav"),
                                      folder.file("hardlink.wav")}) {
        const ToolRun run = runTool({"--plugin", kProbe, folder.file("in.wav"), output});
        EXPECT_EQ(run.exitCode, 2) << output;
        EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
        EXPECT_EQ(readText(folder.file("in.wav")), original);
    }
    const ToolRun run = runTool({"--plugin", kProbe, "--plot", folder.file("in.wav"), folder.file("in.wav"),
                                 folder.file("out.wav")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(readText(folder.file("in.wav")), original);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"hardlink.wav", "in.wav", "sub"}));
}

class RenderInterrupted : public testing::TestWithParam<int> {};

TEST_P(RenderInterrupted, RemovesItsTemporaryFileAndKeepsTheEarlierOutput)
{
    ScratchFolder folder;
    writeSound(folder.file("in.wav"), ambixSound(100));
    writeText(folder.file("out.wav"), "earlier output");
    // An hour of tail: far longer than the test waits.
    const int child = startTool({"--plugin", kProbe, "--overwrite", "--tail", "3600", folder.file("in.wav"),
                                 folder.file("out.wav")});
    // Wait until audio is being written into the temporary file.
    bool writing = false;
    // At most 2000 waits of 5 ms, about 10 s, before giving up.
    for (int attempt = 0; attempt < 2000 && !writing; ++attempt) {
        for (const std::string& name : folder.entries()) {
            struct stat status {};
            // The temporary file lies beside the output under a hidden name made from it. More
            // than 65536 bytes is far beyond a header, so audio has been written. A stat that
            // fails counts as not yet.
            if (name.rfind(".out.wav.", 0) == 0 && ::stat(folder.file(name).c_str(), &status) == 0 &&
                status.st_size > 65536)
                writing = true;
        }
        if (!writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, GetParam());
    // The child is signalled and reaped before the check on writing, so a failed check does not
    // leave an hour-long render running.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(writing) << "the render never started writing";
    // The process must end by the signal itself, not by an ordinary exit, so that whoever started
    // it can see it was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
    EXPECT_EQ(readText(folder.file("out.wav")), "earlier output");
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderInterrupted, testing::Values(SIGINT, SIGTERM));

// --- Against the real plug-in -----------------------------------------------

enum class Source { Ambix, Mono, Fuma, Impulse };

// One render to be done twice, by the tool and by the plug-in driven directly. Options and
// settings say the same thing in two forms and have to be kept in step: a setting changed in one
// alone makes the outputs differ.
struct ExactCase {
    std::string name;
    Source source;
    int rate;
    int block;
    double tailSeconds;
    std::vector<std::string> options; // beyond --plugin, --block and --tail
    IndexedSettings settings;         // the same settings, by index, for the direct run
    // The default is the frame of a plain --impulse, W alone; only Impulse cases read it.
    float impulse[4] = {1, 0, 0, 0};  // W, Y, Z, X of an impulse render
};

void PrintTo(const ExactCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderMatchesThePlugin : public testing::TestWithParam<ExactCase> {};

// Builds the AmbiX frames the plug-in should receive, has the tool render the matching file, feeds
// the same frames to renderDirectly and compares the two outputs by their bits. The input is
// converted here by the test's own code, so a slip in the tool's conversion cannot hide in both.
TEST_P(RenderMatchesThePlugin, BitForBit)
{
    const ExactCase& c = GetParam();
    ScratchFolder folder;
    const std::int64_t fileFrames = 1500;
    std::vector<float> ambixInput; // what the plug-in must be fed, before the tail
    std::vector<std::string> arguments = {"--plugin", kPlugin, "--block", std::to_string(c.block),
                                          "--tail", std::to_string(c.tailSeconds)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    bool fuma = false;
    switch (c.source) {
    case Source::Ambix: {
        const Sound in = ambixSound(fileFrames, c.rate, 3);
        writeSound(folder.file("in.wav"), in);
        ambixInput = in.samples;
        break;
    }
    case Source::Mono: {
        Sound in;
        in.sampleRate = c.rate;
        in.channels = 1;
        in.samples = testSignal(fileFrames, 1, 4);
        writeSound(folder.file("in.wav"), in);
        // Silence for all four channels, 6000 samples, into which the loop sets every fourth one,
        // W.
        ambixInput.assign(static_cast<std::size_t>(4 * fileFrames), 0.0f);
        for (std::int64_t i = 0; i < fileFrames; ++i)
            ambixInput[static_cast<std::size_t>(4 * i)] = in.samples[static_cast<std::size_t>(i)];
        break;
    }
    case Source::Fuma: {
        Sound in = ambixSound(fileFrames, c.rate, 5);
        in.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
        in.bFormatFlag = true;
        writeSound(folder.file("in.wav"), in);
        fuma = true;
        ambixInput = fumaToAmbix(in.samples);
        break;
    }
    case Source::Impulse:
        // A single frame and no input file; the tool makes the impulse itself.
        ambixInput.assign(c.impulse, c.impulse + 4);
        break;
    }
    if (c.source != Source::Impulse)
        arguments.push_back(folder.file("in.wav"));
    arguments.push_back(folder.file("out.wav"));

    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Sound out = readSound(folder.file("out.wav"));
    EXPECT_EQ(out.sampleRate, c.rate);
    EXPECT_EQ(out.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);

    std::vector<float> fed = ambixInput;
    // The tail is fed as zeros. For 0.05 s at 44100 Hz it is 2205 frames, 3705 with the 1500 of
    // the file, so at 100 frames a block the last one has 5. llround goes to the nearest frame
    // where the product falls just short of a whole number.
    fed.resize(fed.size() + 4 * static_cast<std::size_t>(std::llround(c.tailSeconds * c.rate)), 0.0f);
    std::vector<float> expected = renderDirectly(fed, c.rate, c.block, c.settings);
    if (fuma)
        expected = ambixToFuma(expected);
    ASSERT_EQ(out.samples.size(), expected.size());
    EXPECT_EQ(bitsOf(out.samples), bitsOf(expected));
    // A reverb that did nothing would pass too easily: the tail must ring.
    const auto tailStart = out.samples.end() - std::min<std::ptrdiff_t>(2000, static_cast<std::ptrdiff_t>(out.samples.size()));
    // 2000 samples are the last 500 frames. The shortest tail in the table has 2205, so these
    // frames lie wholly after the input and a nonzero value can only come from the plug-in.
    EXPECT_TRUE(std::any_of(tailStart, out.samples.end(), [](float v) { return v != 0.0f; }));
}

// The index pairs repeat the options: Room size is 1, Spread 3, Wet level 4, Dry level 5, Reverb
// method 6 and Back<->Front 8. "--set Spread=30" takes the displayed figure, and 30 of 100 is the
// host value 0.3. The impulse from 90,0 is W = 1 and Y = 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderMatchesThePlugin,
    testing::Values(
        ExactCase{"Defaults", Source::Ambix, 44100, 512, 0.1, {}, {}},
        ExactCase{"SettingsByNameAndIndexWithAShortLastBlock", Source::Ambix, 44100, 100, 0.05,
                  {"--set-host", "room size=0.9", "--set-host", "4=0.6", "--set-host", "REVERB METHOD=0",
                   "--set-host", "Back<->Front=0.8", "--set-host", "Dry level=0.5"},
                  {{1, 0.9f}, {4, 0.6f}, {6, 0.0f}, {8, 0.8f}, {5, 0.5f}}},
        ExactCase{"Mono", Source::Mono, 44100, 512, 0.1, {"--mono"}, {}},
        ExactCase{"Fuma", Source::Fuma, 44100, 333, 0.1, {}, {}},
        ExactCase{"At48kHz", Source::Ambix, 48000, 256, 0.1, {}, {}},
        ExactCase{"Impulse", Source::Impulse, 44100, 512, 0.2, {"--impulse"}, {}},
        ExactCase{"ImpulseFromTheLeft", Source::Impulse, 44100, 64, 0.2,
                  {"--impulse-direction", "90,0", "--set-host", "wet level=1", "--set", "Spread=30"},
                  {{4, 1.0f}, {3, 0.3f}},
                  {1, 1, 0, 0}}),
    caseName<ExactCase>);

TEST(RenderWithThePlugin, ListShowsWhatThePluginReports)
{
    const ToolRun run = runTool({"--plugin", kPlugin, "--list", "--set-host", "dry level=0.5", "--set-host", "8=0.75"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<ParameterReport> direct = parametersOf({{5, 0.5f}, {8, 0.75f}});
    std::istringstream lines(run.out);
    std::string header;
    std::getline(lines, header);
    // Columns start where the header's words start; names hold spaces.
    const std::size_t name = header.find("name"), label = header.find("label"),
                      value = header.find("host value"), shown = header.find("true value"),
                      display = header.find("display");
    ASSERT_EQ(header.substr(0, 5), "index");
    // Cuts a column out of a line and strips the padding after it. On a column of blanks
    // find_last_not_of gives npos, npos + 1 wraps to 0 and the whole text is erased, so an empty
    // label comes out as an empty string.
    const auto field = [](const std::string& line, std::size_t from, std::size_t to) {
        std::string text = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    };
    std::string line;
    std::size_t row = 0;
    // The table ends at the first blank line; what follows it is not made of rows.
    for (; std::getline(lines, line) && !line.empty(); ++row) {
        ASSERT_LT(row, direct.size());
        EXPECT_EQ(field(line, 0, name), std::to_string(row));
        EXPECT_EQ(field(line, name, label), direct[row].name);
        EXPECT_EQ(field(line, label, value), direct[row].label);
        // Read back as a float and compared exactly, so the printed digits must be enough to
        // restore the value. The true value column serves only to mark where this one ends.
        EXPECT_EQ(std::strtof(field(line, value, shown).c_str(), nullptr), direct[row].value) << line;
        // The last column is not cut by field: with an empty display the line may end before the
        // column starts, and substr would throw.
        EXPECT_EQ(line.size() > display ? line.substr(display) : "", direct[row].display);
    }
    // Catches a table that stops early, which the loop alone would accept.
    EXPECT_EQ(row, 11u);
    EXPECT_NE(run.out.find("Dry level"), std::string::npos);
}

TEST(RenderWithThePlugin, ImpulsePlotAndRt60FromTheLibraryBuiltBesideTheTool)
{
    ScratchFolder folder;
    // No --plugin: the tool finds the library in the build tree.
    const ToolRun run = runTool({"--impulse", "--plot", folder.file("ir.png"), folder.file("ir.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"ir.png", "ir.wav"}));
    EXPECT_EQ(readText(folder.file("ir.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The tail ends by itself once every channel has stayed below -90 dBFS
    // for 100 ms: a unit impulse through the default room reaches that
    // within a second or two.
    const Sound ir = readSound(folder.file("ir.wav"));
    EXPECT_GT(ir.frames(), 44100 / 2);
    EXPECT_LT(ir.frames(), 4 * 44100);
    // -90 dBFS as an amplitude: 10 to the power -4.5, about 0.0000316.
    const float quiet = std::pow(10.0f, -90.0f / 20.0f);
    // True if any of the four channels reaches the threshold at the frame.
    const auto loudAt = [&](std::int64_t frame) {
        for (int c = 0; c < 4; ++c)
            if (std::fabs(ir.at(frame, c)) >= quiet)
                return true;
        return false;
    };
    for (std::int64_t i = ir.frames() - 4410; i < ir.frames(); ++i)
        ASSERT_FALSE(loudAt(i)) << "frame " << i;
    // The frame just before the quiet 4410 must still be loud; otherwise 100 ms of quiet would
    // have been complete sooner. This pins the end of the render to a single frame.
    EXPECT_TRUE(loudAt(ir.frames() - 4411));
    // One line per channel, W, Y, Z, X, with a plausible RT60 for the
    // default room.
    for (const std::string channel : {"W", "Y", "Z", "X"}) {
        const auto at = run.out.find("  " + channel + "  RT60 ");
        ASSERT_NE(at, std::string::npos) << run.out;
        // Ten characters are passed: two spaces, the channel's letter, two spaces and "RT60 ".
        // Where the tool prints "not measurable", strtod finds no number and gives 0, which the
        // lower bound refuses.
        const double seconds = std::strtod(run.out.c_str() + at + 10, nullptr);
        EXPECT_GT(seconds, 0.8) << run.out;
        EXPECT_LT(seconds, 1.5) << run.out;
    }
}

} // namespace
} // namespace halvorin::render::test
