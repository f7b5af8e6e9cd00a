// Runs of the halvorin-render binary where a careless tool damages output or
// loses work without a word: integer outputs that clip, outputs past what
// their file type can describe, a plot that cannot be drawn, an existing file
// the user may not write, odd inputs, and channels the plug-in cancels.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorin::render::test {
namespace {

// --- Clipping ----------------------------------------------------------------

TEST(RenderClipping, AnIntegerOutputSaysHowManySamplesClippedWhereAndHowLoudEvenWhenQuiet)
{
    ScratchFolder folder;
    Sound in = ambixSound(1000);
    // Frames 0 to 99 go over full scale in W, the first of the four interleaved samples: 100
    // clipped samples.
    for (std::int64_t i = 0; i < 100; ++i)
        in.samples[static_cast<std::size_t>(4 * i)] = 1.5f; // W
    // Frames 500 to 549 give 50 more in X, at offset 3. A magnitude of 2 is 20 log10(2), about
    // 6.02 dB above full scale, and being negative it also shows that the peak is taken from
    // absolute values.
    for (std::int64_t i = 500; i < 550; ++i)
        in.samples[static_cast<std::size_t>(4 * i + 3)] = -2.0f; // X: the peak, +6.0 dBFS
    // Y in frame 700; if exactly 1.0 counted as a clip, the warning would say 151.
    in.samples[4 * 700 + 1] = 1.0f; // full scale itself is no clip
    writeSound(folder.file("in.wav"), in);

    const ToolRun run = runTool({"--plugin", kProbe, "--quiet", "--tail", "0", folder.file("in.wav"),
                                 folder.file("out.flac")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Compared as a whole, so this is the only line printed, --quiet or not. The count is split by
    // channel, and channels without clips are left out.
    EXPECT_EQ(run.err, "halvorin-render: warning: 150 samples clipped in " + folder.file("out.flac") +
                           " (W 100, X 50), peak +6.0 dBFS: write float (--format float, not FLAC) or "
                           "lower Wet level or Dry level\n");
    const Sound out = readSound(folder.file("out.flac"));
    EXPECT_EQ(out.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24); // FLAC's default: 24-bit
    // A sample over full scale must stay at the top of the range. If the integer wrapped round
    // instead, 1.5 would come back as -0.5.
    EXPECT_GT(out.at(50, 0), 0.999f);
    EXPECT_LE(out.at(50, 0), 1.0f);
    EXPECT_GE(out.at(520, 3), -1.0f);

    // Float holds the same samples unharmed, and says nothing.
    const ToolRun floatRun = runTool({"--plugin", kProbe, "--quiet", "--tail", "0", folder.file("in.wav"),
                                      folder.file("out.wav")});
    ASSERT_EQ(floatRun.exitCode, 0) << floatRun.err;
    EXPECT_EQ(floatRun.err, "");
    // Compared exactly: the -2.0 passes through to the float file with no limit applied.
    EXPECT_EQ(readSound(folder.file("out.wav")).at(520, 3), -2.0f);
}

// NaN and infinity part ways in an integer file: infinity has a sign and becomes a clipped sample
// at full scale, while NaN has no level at all and becomes 0.
TEST(RenderClipping, ANaNFromThePlugInIsWrittenToAnIntegerOutputAsSilenceAndSaidSo)
{
    ScratchFolder folder;
    // The pass-through probe hands the NaN and the infinity on as they are.
    Sound in = ambixSound(100);
    // One bad sample in W at frame 10 and one in X at frame 20, so each can be followed to its own
    // place in the output.
    in.samples[4 * 10 + 0] = std::nanf("");
    in.samples[4 * 20 + 3] = INFINITY;
    writeSound(folder.file("in.wav"), in);
    for (const std::string output : {"out.flac", "out16.wav"}) {
        SCOPED_TRACE(output);
        const ToolRun run = runTool({"--plugin", kProbe, "--quiet", "--tail", "0", "--format",
                                     output == "out.flac" ? "pcm24" : "pcm16", folder.file("in.wav"),
                                     folder.file(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Three warnings in a fixed order. The input line counts both bad samples, the clipping
        // line only the infinity, whose peak is therefore +inf, and the last line only the NaN.
        EXPECT_EQ(run.err, "halvorin-render: warning: " + folder.file("in.wav") +
                               " holds 2 samples that are not finite (NaN or infinity): the input is damaged\n"
                               "halvorin-render: warning: 1 sample clipped in " + folder.file(output) +
                               " (X 1), peak +inf dBFS: write float (--format float, not FLAC) or lower "
                               "Wet level or Dry level\n"
                               "halvorin-render: warning: 1 sample was not a number (NaN), which an "
                               "integer file cannot hold: written to " + folder.file(output) + " as 0\n");
        const Sound out = readSound(folder.file(output));
        ASSERT_EQ(out.frames(), 100);
        EXPECT_EQ(out.at(10, 0), 0.0f); // not negative full scale
        EXPECT_GT(out.at(20, 3), 0.999f);
    }
}

// --- Outputs past 4 GiB --------------------------------------------------------

TEST(RenderOutputSize, TypesWithThirtyTwoBitSizesRefuseUpFrontWhatWouldOutgrowThem)
{
    ScratchFolder folder;
    // The input is only ten frames long; it is the tail asked for below that makes the output
    // large.
    writeSound(folder.file("in.wav"), ambixSound(10, 96000));
    // Taken before the runs, so that comparing with it later shows a refused run left nothing
    // behind, not even an empty output.
    const std::vector<std::string> before = folder.entries();
    // 48 minutes of four float channels at 96 kHz: 4.45 GB.
    for (const std::string output : {"out.aiff", "out.amb"}) {
        // 2900 s * 96000 frames * 16 bytes is 4454400000 bytes, or 4.15 GiB, just past the limit
        // of 4 GiB. The size follows from the length and the format, so the tool can refuse before
        // it renders anything.
        const ToolRun run = runTool({"--plugin", kProbe, "--tail", "2900", folder.file("in.wav"),
                                     folder.file(output)});
        EXPECT_EQ(run.exitCode, 2) << output;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("may grow to 4.1 GiB, past the 4 GiB its file type can describe"),
                  std::string::npos) << run.err;
        EXPECT_NE(run.err.find("; write .wav (plain AmbiX, RF64 when large), .w64 or .caf"), std::string::npos)
            << run.err;
        EXPECT_EQ(folder.entries(), before);
    }
    // From FuMa a .wav is FuMa too, as limited: it is not offered as a way out.
    const ToolRun fuma = runTool({"--plugin", kProbe, "--fuma", "--tail", "2900", folder.file("in.wav"),
                                  folder.file("out.wav")});
    EXPECT_EQ(fuma.exitCode, 2);
    // The message is matched from the file name to the newline, so .wav cannot slip into the list
    // of types offered.
    EXPECT_NE(fuma.err.find("out.wav may grow to 4.1 GiB, past the 4 GiB its file type can describe; "
                            "write .w64 or .caf\n"),
              std::string::npos)
        << fuma.err;
    EXPECT_EQ(folder.entries(), before);
}

// --- The plot ------------------------------------------------------------------

TEST(RenderPlot, AMissingPlotterIsFoundOutBeforeAnyAudioIsRead)
{
    ScratchFolder folder;
    // The input does not even exist: the plotter is checked first.
    const ToolRun run = runTool({"--plugin", kProbe, "--plot", folder.file("p.png"), folder.file("missing.wav"),
                                 folder.file("out.wav")},
                                {{"PATH", "/nonexistent"}});
    // Status 1, as for other things wrong with the surroundings: the command line itself is in
    // order, and a wrong one would give 2.
    EXPECT_EQ(run.exitCode, 1);
    // Had the input been opened first, the message would be about missing.wav instead.
    EXPECT_NE(run.err.find("cannot run gnuplot"), std::string::npos) << run.err;
    EXPECT_TRUE(folder.entries().empty());
}

// The check for gnuplot belongs to --plot alone. An impulse render with its figures and --list
// must both work on a machine that does not have it.
TEST(RenderPlot, WithoutGnuplotEverythingButThePlotStillWorks)
{
    ScratchFolder folder;
    const std::map<std::string, std::string> noGnuplot = {{"PATH", "/nonexistent"}};
    const ToolRun impulse = runTool({"--plugin", kPlugin, "--impulse", folder.file("ir.wav")}, noGnuplot);
    ASSERT_EQ(impulse.exitCode, 0) << impulse.err;
    // Matches a decay time for W that starts with "1.", so small changes in the measured figure do
    // not break the test. The figures go to standard output, apart from the messages.
    EXPECT_NE(impulse.out.find("\n  W  RT60 1."), std::string::npos) << impulse.out;
    // Without --tail the length is left to the tool, so only a lower bound of half a second is
    // checked.
    EXPECT_GT(readSound(folder.file("ir.wav")).frames(), 44100 / 2);
    const ToolRun list = runTool({"--plugin", kPlugin, "--list"}, noGnuplot);
    EXPECT_EQ(list.exitCode, 0) << list.err;
}

TEST(RenderPlot, WhenDrawingFailsAfterTheRenderTheAudioIsKept)
{
    ScratchFolder folder;
    writeSound(folder.file("in.wav"), ambixSound(500));
    // A gnuplot that passes the check before the render and fails to draw.
    ::mkdir(folder.file("bin").c_str(), 0755);
    // The script answers a call whose first argument is -e with success, which satisfies the check
    // made up front. Any other call writes one line to standard error and fails, as a broken
    // plotter would.
    writeText(folder.file("bin/gnuplot"),
              "#!/bin/sh\n[ \"$1\" = -e ] && exit 0\necho 'out of ink' >&2\nexit 1\n");
    ::chmod(folder.file("bin/gnuplot").c_str(), 0755);
    // The folder with the false gnuplot comes first in PATH, ahead of a real one that may be
    // installed; the system folders stay because the script is run by a shell.
    const ToolRun run = runTool({"--plugin", kProbe, "--tail", "0", "--plot", folder.file("p.png"),
                                 folder.file("in.wav"), folder.file("out.wav")},
                                {{"PATH", folder.file("bin") + ":/usr/bin:/bin"}});
    // The run counts as failed because the picture asked for is missing, though the audio is
    // whole.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    // The plotter's own words are passed on within the tool's single line, along with the news
    // that the audio can be used.
    EXPECT_NE(run.err.find("could not draw the plot: out of ink; the audio in " + folder.file("out.wav") +
                           " is complete"),
              std::string::npos) << run.err;
    // No p.png and no temporary plot data may remain; bin is the test's own folder.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"bin", "in.wav", "out.wav"}));
    // The pass-through probe with no tail makes the output equal to the input, so this shows the
    // audio is complete and not merely present.
    EXPECT_EQ(readSound(folder.file("out.wav")).samples, readSound(folder.file("in.wav")).samples);
}

// Covers a forgotten picture name: --plot takes the next argument, here the wav file, as the
// picture to write.
TEST(RenderPlot, RefusesANameThatIsNotAPngSoNoWavIsOverwritten)
{
    ScratchFolder folder;
    writeSound(folder.file("ir.wav"), ambixSound(10));
    const std::string original = readText(folder.file("ir.wav"));
    // The picture under the audio's name would have replaced it.
    const ToolRun run = runTool({"--plugin", kProbe, "--impulse", "--plot", folder.file("ir.wav")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("needs a name ending in .png"), std::string::npos) << run.err;
    EXPECT_EQ(readText(folder.file("ir.wav")), original);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"ir.wav"});
}

// --- An output that exists -----------------------------------------------------

TEST(RenderRefuses, AnExistingOutputOrPlotUnlessAskedToReplaceIt)
{
    // Two takes, as a glob matching both gives them: the second is no output.
    ScratchFolder folder;
    writeSound(folder.file("take1.wav"), ambixSound(100, 44100, 1));
    writeSound(folder.file("take2.wav"), ambixSound(100, 44100, 2));
    const std::string take2 = readText(folder.file("take2.wav"));
    // Without --output-dir the last name is the output, so take2.wav would be written over if the
    // tool did not look first.
    const ToolRun refused = runTool({"--plugin", kProbe, folder.file("take1.wav"), folder.file("take2.wav")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "halvorin-render: the output " + folder.file("take2.wav") +
                               " exists already; give --overwrite (or -y) to replace it\n");
    EXPECT_EQ(readText(folder.file("take2.wav")), take2);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"take1.wav", "take2.wav"}));

    // The contents are no PNG at all; that a file exists under the name is enough to refuse.
    writeText(folder.file("ir.png"), "an earlier picture");
    const ToolRun plot = runTool({"--plugin", kProbe, "--impulse", "--plot", folder.file("ir.png")});
    EXPECT_EQ(plot.exitCode, 2);
    EXPECT_NE(plot.err.find("the plot " + folder.file("ir.png") + " exists already"), std::string::npos) << plot.err;
    EXPECT_EQ(readText(folder.file("ir.png")), "an earlier picture");

    for (const std::string option : {"--overwrite", "-y"}) {
        SCOPED_TRACE(option);
        // Written afresh in each pass, so that each spelling of the option has to do the replacing
        // itself.
        writeText(folder.file("out.wav"), "an earlier render");
        const ToolRun replaced = runTool({"--plugin", kProbe, "--quiet", "--tail", "0", option,
                                          folder.file("take1.wav"), folder.file("out.wav")});
        ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
        // Equal to the input through the probe, so the old text was replaced by a full render.
        EXPECT_EQ(readSound(folder.file("out.wav")).samples, readSound(folder.file("take1.wav")).samples);
    }
}

// --- An output the user may not write ------------------------------------------

TEST(RenderRefuses, AnExistingOutputTheUserMayNotWriteAndSaysWhy)
{
    // Root may write any file, so as root the cases run as another user:
    // someone else's file, then (handed over to that user) its own
    // read-only one. Anyone else has only a read-only file of their own.
    const bool root = ::geteuid() == 0;
    // Serves as both user id and group id, for handing the file over and for running the tool.
    const unsigned other = 65534;
    // handOver says whether the file is given to the other user before the run, and why is the
    // explanation expected at the end of the message.
    struct Case {
        bool handOver;
        std::string why;
    };
    // This case works for everyone. Without root the file already belongs to the user who runs the
    // tool, so nothing has to be handed over.
    std::vector<Case> cases = {{true, " (it is yours but read-only, mode 444); it is left as it is"}};
    if (root)
        cases.insert(cases.begin(), Case{false, " (it belongs to another user); it is left as it is"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchFolder folder;
        writeSound(folder.file("in.wav"), ambixSound(100));
        writeText(folder.file("out.wav"), "an earlier file");
        // Mode 0444 takes write permission from the owner too, and is the mode quoted in the
        // message.
        ASSERT_EQ(::chmod(folder.file("out.wav").c_str(), 0444), 0);
        // Giving a file to another user takes root's rights, so the step is skipped for anyone
        // else.
        if (root && c.handOver) {
            ASSERT_EQ(::chown(folder.file("out.wav").c_str(), other, other), 0);
        }
        // The folder is open to all, so a rename into it would succeed.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
        // The plug-in from a folder the other user can reach, wherever the
        // build tree lies.
        ScratchFolder libraries;
        // --overwrite is given, so the refusal must come from the file's permissions and not from
        // the fact that it exists.
        const std::vector<std::string> arguments = {"--plugin", copyReachable(kProbe, libraries), "--overwrite",
                                                    folder.file("in.wav"), folder.file("out.wav")};
        const ToolRun run = root ? runToolAsUser(other, other, arguments) : runTool(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "halvorin-render: cannot write " + folder.file("out.wav") + ": Permission denied" + c.why +
                               "\n");
        EXPECT_EQ(readText(folder.file("out.wav")), "an earlier file");
        // A temporary file in this open folder would be easy to create, so the listing also checks
        // that none is left.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
    }
}

// --- Odd inputs ------------------------------------------------------------------

struct OddInput {
    // Selects the damage in writeOddInput and names the test case, so a new name needs its branch
    // there.
    std::string name;
    std::string fileName;
    std::string warning; // a part of the one warning line
    // Frames taken from the input, without the tail, which the test adds itself.
    std::int64_t framesRendered;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it has
// to stay in the namespace of OddInput.
void PrintTo(const OddInput& c, std::ostream* os)
{
    *os << c.name;
}

// Writes the case's file: 1000 frames of AmbiX, damaged or labelled as the
// case says.
void writeOddInput(const std::string& name, const std::string& path)
{
    Sound sound = ambixSound(name == "Empty" ? 0 : 1000);
    if (name == "SpeakerMask")
        sound.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    if (name != "SpeakerMask") {
        writeSound(path, sound);
    } else {
        // Goes straight to libsndfile because the speaker layout has to be set on the open file,
        // before the first frames are written.
        SF_INFO info{};
        info.samplerate = sound.sampleRate;
        info.channels = 4;
        info.format = sound.format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // An ASSERT in a helper leaves only the helper; the calling test carries on after it. It
        // also requires the function to return void.
        ASSERT_NE(file, nullptr);
        // These four positions, in this order, are what the warning in the table spells out as
        // front left to back right.
        int quad[4] = {SF_CHANNEL_MAP_FRONT_LEFT, SF_CHANNEL_MAP_FRONT_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,
                       SF_CHANNEL_MAP_REAR_RIGHT};
        sf_command(file, SFC_SET_CHANNEL_MAP_INFO, quad, sizeof quad); // answers 0, yet takes it
        sf_writef_float(file, sound.samples.data(), sound.frames());
        sf_close(file);
    }
    // A frame is four floats or 16 bytes, so 1000 frames hold 16000 bytes. Cutting 500 * 16 + 6
    // leaves 7994, which is 499 whole frames and 10 bytes of the next, while the header goes on
    // promising 1000.
    if (name == "CutShort") {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // Half the data gone, and the last frame cut mid-way.
        ASSERT_EQ(::truncate(path.c_str(), status.st_size - 500 * 16 - 6), 0);
    }
}

// Fixture for the table of cases below. Its instances run under the name Table/RenderOddInput,
// which keeps them apart from the plain tests that use RenderOddInput as their suite name.
class RenderOddInput : public testing::TestWithParam<OddInput> {};

// Each odd file must still render with status 0 and one warning that starts with its name, even
// under --quiet.
TEST_P(RenderOddInput, GetsOneWarningNamingWhatWasAssumedAndRenders)
{
    const OddInput& c = GetParam();
    ScratchFolder folder;
    writeOddInput(c.name, folder.file(c.fileName));
    const ToolRun run = runTool({"--plugin", kProbe, "--quiet", "--tail", "0.01", folder.file(c.fileName),
                                 folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("halvorin-render: warning: " + folder.file(c.fileName), 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    // 441 frames are the 0.01 s of tail at 44100 Hz: the file cut short gives 499 + 441 = 940
    // frames, and the empty one gives the tail alone.
    EXPECT_EQ(readSound(folder.file("out.wav")).frames(), c.framesRendered + 441);
}

// The function at the end turns each case's name into the test's name, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderOddInput,
    testing::Values(
        OddInput{"CutShort", "in.wav", "is cut short: its header promises 1000 frames, the file holds 499; rendering those", 499},
        OddInput{"Empty", "in.wav", "has no audio frames: rendering the tail of silence only", 0},
        OddInput{"SpeakerMask", "in.wav", "names speakers in its header (front left, front right, back left, back right); read as AmbiX, like any such file in this run (--fuma if FuMa)", 1000}),
    [](const testing::TestParamInfo<OddInput>& param) { return param.param.name; });

// All three files carry the same speaker layout, and a line for each would bury other messages.
// One line speaks for the run, and the two jobs must agree on who prints it.
TEST(RenderOddInput, SpeakersInTheHeaderAreSaidOnceInABatchWithTheFileNamedOnce)
{
    ScratchFolder folder;
    std::vector<std::string> arguments = {"--plugin", kProbe, "--quiet", "--tail", "0", "-j", "2",
                                          "--output-dir", folder.file("out")};
    for (const std::string name : {"a.wav", "b.wav", "c.wav"}) {
        writeOddInput("SpeakerMask", folder.file(name));
        arguments.push_back(folder.file(name));
    }
    const ToolRun run = runTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(lineCount(run.err), 1) << run.err;
    // Only the folder is checked, not which file is named, because with two jobs any of them may
    // get there first.
    EXPECT_EQ(run.err.rfind("halvorin-render: warning: " + folder.path() + "/", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" names speakers in its header"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(".wav", run.err.find(".wav") + 1), std::string::npos) << "one file name: " << run.err;
}

// Renders a file and feeds the result back in. Whatever the tool writes in its headers must not
// set off its own warnings about odd inputs.
TEST(RenderOddInput, TheToolsOwnOutputsAreNotOdd)
{
    ScratchFolder folder;
    writeSound(folder.file("in.wav"), ambixSound(100));
    for (const std::string output : {"out.wav", "out.amb", "out.w64"}) {
        SCOPED_TRACE(output);
        const ToolRun first = runTool({"--plugin", kProbe, "--quiet", "--tail", "0", folder.file("in.wav"),
                                       folder.file(output)});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        // again.wav is left over from the pass before, hence -y.
        const ToolRun again = runTool({"--plugin", kProbe, "--quiet", "-y", "--tail", "0", folder.file(output),
                                       folder.file("again.wav")});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.err, "");
    }
    // A .wav past 4 GiB is RF64: a small RF64 file stands in for one.
    Sound large = ambixSound(100);
    large.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    writeSound(folder.file("large.wav"), large);
    // Makes sure the file really starts with the RF64 mark; if it had been written as an ordinary
    // WAV, the rest would prove nothing about RF64.
    ASSERT_EQ(readText(folder.file("large.wav")).substr(0, 4), "RF64");
    const ToolRun fromRf64 = runTool({"--plugin", kProbe, "--quiet", "-y", "--tail", "0", folder.file("large.wav"),
                                      folder.file("again.wav")});
    ASSERT_EQ(fromRf64.exitCode, 0) << fromRf64.err;
    EXPECT_EQ(fromRf64.err, "");
    // The samples must come through unchanged as well, so the RF64 header is not just accepted but
    // read correctly.
    EXPECT_EQ(bitsOf(readSound(folder.file("again.wav")).samples), bitsOf(large.samples));
}

TEST(RenderOddInput, NonFiniteInputSamplesAreCountedAndRenderedAsSilence)
{
    ScratchFolder folder;
    Sound damaged = ambixSound(2000);
    // One bad sample each in W at frame 100, X at frame 700 and Y at frame 1500: NaN and both
    // infinities, well apart and in different channels.
    damaged.samples[4 * 100 + 0] = std::nanf("");
    damaged.samples[4 * 700 + 3] = INFINITY;
    damaged.samples[4 * 1500 + 1] = -INFINITY;
    writeSound(folder.file("in.wav"), damaged);
    // Uses the real plug-in, whose reverb could carry one bad sample on into everything after it.
    // The dry level at 0 dB lets the input itself through as well, so bad samples have no hidden
    // way out.
    const ToolRun run = runTool({"--plugin", kPlugin, "--quiet", "--tail", "0.2", "--set", "Dry level=0 dB",
                                 folder.file("in.wav"), folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: " + folder.file("in.wav") +
                           " holds 3 samples that are not finite (NaN or infinity): the input is damaged"),
              std::string::npos)
        << run.err;
    const Sound out = readSound(folder.file("out.wav"));
    // One NaN or infinity anywhere, in the input's part or in the tail, fails this.
    EXPECT_TRUE(std::all_of(out.samples.begin(), out.samples.end(), [](float x) { return std::isfinite(x); }));

    // Reading the result back has the tool's own count confirm it: the damage warning must not
    // appear a second time.
    const ToolRun clean = runTool({"--plugin", kPlugin, "--quiet", "--tail", "0", folder.file("out.wav"),
                                   folder.file("again.wav")});
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.err.find("not finite"), std::string::npos) << clean.err;
}

// --- Channels the plug-in cancels ------------------------------------------------

TEST(RenderWithThePlugin, AChannelTheJunctionCancelsIsSilentNotGivenAReverbTime)
{
    // Scatter Coefficient 0.25 cancels W in the junction; with Spread at 0 as
    // well, every channel is silent. Rounding leaves far below -150 dBFS.
    struct Case {
        // Options added to the command line as they stand, so each setting takes two entries, the
        // option and its value.
        std::vector<std::string> settings;
        // Together the two lists name all four channels, so each channel is checked in each case.
        std::vector<std::string> silent, ringing;
    };
    const std::vector<Case> cases = {
        {{"--set", "Scatter Coefficient=0.25"}, {"W"}, {"Y", "Z", "X"}},
        {{"--set", "Scatter Coefficient=0.25", "--set", "Spread=0%"}, {"W", "Y", "Z", "X"}, {}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::vector<std::string> arguments = {"--plugin", kPlugin, "--quiet", "--impulse", "--tail", "2",
                                              "--plot", folder.file("ir.png")};
        arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
        const ToolRun run = runTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The whole line is matched, newline included, so a channel cannot be called silent and
        // still be given a time.
        for (const std::string& channel : c.silent)
            EXPECT_NE(run.out.find("\n  " + channel + "  silent\n"), std::string::npos) << run.out;
        // Only the leading "1." is matched, which shows a channel still rings without tying the
        // test to an exact time.
        for (const std::string& channel : c.ringing)
            EXPECT_NE(run.out.find("\n  " + channel + "  RT60 1."), std::string::npos) << run.out;
        // The first eight bytes of a PNG file are its signature, so a picture must have been drawn
        // even when all four channels are silent. This test needs a working gnuplot.
        EXPECT_EQ(readText(folder.file("ir.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

} // namespace
} // namespace halvorin::render::test
