// The halvorin-render binary's conveniences: the tail that ends by itself,
// the progress line on a terminal, --version, --mono-direction, --rate,
// several inputs at once, and where it finds the plug-in.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace halvorin::render::test {
namespace {

// --- --tail auto --------------------------------------------------------------

TEST(RenderTailAuto, EndsAHundredMillisecondsAfterTheLastLoudSampleOnceTheInputIsOver)
{
    ScratchFolder folder;
    // Through the pass-through probe the output is the input: loud to its
    // end, or falling quiet before it (the quiet 100 ms still start at the
    // input's end).
    Sound loud = ambixSound(1000);
    // Both sounds are 1000 frames long, so the same output length is expected for each even though
    // one is silent for most of its last 400 frames.
    writeSound(folder.file("loud.wav"), loud);
    Sound fading = loud;
    // Samples are interleaved four to a frame, so 4 * 600 is the first sample of frame 600;
    // everything from there to the end goes quiet.
    std::fill(fading.samples.begin() + 4 * 600, fading.samples.end(), 0.0f);
    // -90 dBFS is 10^(-90/20), about 3.162e-5, so 3.2e-5 and 3.1e-5 sit on either side of the
    // threshold. Offset 2 within a frame is Z in AmbiX order W, Y, Z, X, so a loudness check that
    // looked at W alone would miss it.
    fading.samples[4 * 650 + 2] = 3.2e-5f; // just above -90 dBFS, in Z
    fading.samples[4 * 651 + 2] = 3.1e-5f; // just below
    writeSound(folder.file("fading.wav"), fading);
    for (const std::string name : {"loud.wav", "fading.wav"}) {
        SCOPED_TRACE(name);
        // The second pass writes to the out.wav the first one left behind, which the tool refuses
        // to replace without -y.
        const ToolRun run = runTool({"--plugin", kProbe, "-y", folder.file(name), folder.file("out.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // 4410 frames are 0.1 s at 44100 Hz, counted from frame 1000 for both files. Counted from
        // the last loud sample of fading.wav, frame 650, the file would end some 350 frames
        // sooner.
        EXPECT_EQ(readSound(folder.file("out.wav")).frames(), 1000 + 4410);
    }
    // A number keeps its meaning: no tail at all.
    const ToolRun fixed = runTool({"--plugin", kProbe, "-y", "--tail", "0", folder.file("loud.wav"), folder.file("out.wav")});
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    // With --tail 0 the output ends with the input, although loud.wav is still loud there: a given
    // number switches the level check off.
    EXPECT_EQ(readSound(folder.file("out.wav")).frames(), 1000);
}

// Covers the upper limit of the automatic tail: without it a reverb that holds its level would
// render for ever. The low rate of 1000 Hz keeps the minute of tail down to 60000 frames.
TEST(RenderTailAuto, StopsAfterSixtySecondsOfTailWithAWarningWhenTheOutputNeverDecays)
{
    ScratchFolder folder;
    // Reporting, the probe writes the same figures into every sample: a
    // reverb that never decays, like one in Freeze.
    const ToolRun run = runTool({"--plugin", kProbe, "--quiet", "--impulse", "--rate", "1000", "--set-host",
                                 "back<->front=1", folder.file("ir.wav")});
    // Reaching the limit is a warning and not a failure, so the status stays 0, and the warning
    // comes through even under --quiet.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: the reverb was still above -90 dBFS after 60 s of tail (Freeze never "
                           "decays); stopped there"),
              std::string::npos) << run.err;
    // One frame for the impulse itself, then 60 s at 1000 frames a second: 60001 in all.
    EXPECT_EQ(readSound(folder.file("ir.wav")).frames(), 1 + 60 * 1000);
}

// --- On a terminal ------------------------------------------------------------

// The whole of what the terminal received is the one summary line, "N s of
// audio in T s, Sx real time"; the terminal turns its newline into CR LF.
void expectOnlyTheSummaryLine(const std::string& received, const std::string& secondsOfAudio)
{
    // Both start below the ranges checked further down, so a line that does not parse fails those
    // checks as well.
    double taken = -1.0, speed = -1.0;
    // Stays 0 if sscanf stops before %n. The last check then compares the whole text with the line
    // end and fails, so stray text before or inside the summary is caught too.
    int end = 0;
    // The seconds of audio become literal text of the format and must match digit for digit; only
    // the time and the speed vary from run to run. %n stores how many characters were read and is
    // not counted in sscanf's result, hence 2 and not 3.
    const std::string format = "halvorin-render: " + secondsOfAudio + " s of audio in %lf s, %lfx real time%n";
    EXPECT_EQ(std::sscanf(received.c_str(), format.c_str(), &taken, &speed, &end), 2) << received;
    EXPECT_GE(taken, 0.0);
    EXPECT_GT(speed, 0.0);
    // What follows the parsed part must be the line end alone, so a second line or remains of a
    // progress bar would show up here.
    EXPECT_EQ(received.substr(static_cast<std::size_t>(end)), "\r\n") << received;
}

// Runs the tool with a terminal for its messages, once as usual and once with --quiet, which must
// take away the summary line too.
TEST(RenderOnATerminal, EndsWithOneLineOfSecondsOfAudioTimeTakenAndSpeed)
{
    ScratchFolder folder;
    writeSound(folder.file("in.wav"), ambixSound(44100));
    const ToolRun run = runToolOnTerminal(
        {"--plugin", kProbe, "--tail", "1", folder.file("in.wav"), folder.file("out.wav")}, 60);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 44100 frames are 1 s of input, and --tail 1 adds another: the summary counts the audio
    // written, tail included.
    expectOnlyTheSummaryLine(run.err, "2.0");
    // The first run left out.wav in place, so this one needs -y to get as far as rendering.
    const ToolRun quiet = runToolOnTerminal(
        {"--plugin", kProbe, "--quiet", "-y", folder.file("in.wav"), folder.file("out.wav")}, 60);
    ASSERT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
}

// The summary adds up the audio of the whole batch: each input is 22050 frames or 0.5 s, --tail
// 0.5 makes it 1.0 s, and three of them give the 3.0 expected. With two jobs at work this is the
// sum over the files, not the time that passed.
TEST(RenderOnATerminal, ABatchEndsWithTheSameSummaryLineForAllItsAudio)
{
    ScratchFolder folder;
    std::vector<std::string> arguments = {"--plugin", kProbe, "--tail", "0.5", "-j", "2", "--output-dir",
                                          folder.file("out")};
    for (const std::string name : {"a.wav", "b.wav", "c.wav"}) {
        writeSound(folder.file(name), ambixSound(22050));
        arguments.push_back(folder.file(name));
    }
    const ToolRun run = runToolOnTerminal(arguments, 80);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // No line per file: the bar (drawn after a second) stands for them.
    expectOnlyTheSummaryLine(run.err, "3.0");
}

// Tests the other small program, which writes a sound to the name it is given. An option must
// therefore never be taken for that name, or a mistyped one would leave a file called after it.
TEST(ExampleSound, AnswersHelpAndTakesNoOptionForAFileName)
{
    ScratchFolder folder;
    const ToolRun help = runProgram(HALVORIN_EXAMPLE_SOUND_BINARY, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this tests a prefix: the usage
    // line has to come first, whatever follows.
    EXPECT_EQ(help.out.rfind("halvorin-example-sound OUTPUT.wav [AZIMUTH,ELEVATION]\n", 0), 0u) << help.out;
    // The name is relative, so this looks in the working directory for a file the program might
    // have made out of its option.
    EXPECT_FALSE(exists("--help"));
    const ToolRun mistyped = runProgram(HALVORIN_EXAMPLE_SOUND_BINARY, {"--hepl"});
    EXPECT_EQ(mistyped.exitCode, 2);
    EXPECT_EQ(mistyped.err, "halvorin-example-sound: unknown option --hepl (see --help)\n");
    const ToolRun written = runProgram(HALVORIN_EXAMPLE_SOUND_BINARY, {folder.file("phrase.wav"), "90,0"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(readSound(folder.file("phrase.wav")).frames(), 70560); // 1.6 s
}

TEST(RenderVersion, PrintsTheToolsVersion)
{
    const ToolRun run = runTool({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // "halvorin-render " takes 16 characters, and a digit and a newline bring the shortest valid
    // answer to 18. As an ASSERT it ends the test before out[16] is read from a shorter text.
    ASSERT_GT(run.out.size(), 17u);
    EXPECT_EQ(run.out.substr(0, 16), "halvorin-render ");
    // The cast matters because isdigit is undefined for negative values, which a plain char may
    // hold.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(run.out[16]))) << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
}

// --- Mono from a direction, --rate --------------------------------------------

TEST(RenderMonoDirection, EncodesTheSourceAsAPlaneWave)
{
    ScratchFolder folder;
    Sound mono;
    mono.channels = 1;
    // One channel, so 300 samples are 300 frames, and sample i of the source belongs to frame i of
    // the output.
    mono.samples = testSignal(300, 1, 5);
    writeSound(folder.file("mono.wav"), mono);
    const double degree = 3.14159265358979323846 / 180.0;
    // The expected gains stand in the channel order of the file, Y, Z, X; W is left out because it
    // takes the source unchanged in every case.
    struct Case {
        std::string direction;
        float y, z, x;
    };
    // For azimuth a and elevation e the gains are Y = sin a cos e, Z = sin e and X = cos a cos e.
    // So 90,0 is all Y, 180,0 is X reversed, and 30,45 gives about 0.354, 0.707 and 0.612, which
    // brings all three into play.
    for (const Case& c : {Case{"90,0", 1.0f, 0.0f, 0.0f}, Case{"180,0", 0.0f, 0.0f, -1.0f},
                          Case{"30,45", static_cast<float>(std::sin(30 * degree) * std::cos(45 * degree)),
                               static_cast<float>(std::sin(45 * degree)),
                               static_cast<float>(std::cos(30 * degree) * std::cos(45 * degree))}}) {
        SCOPED_TRACE(c.direction);
        const ToolRun run = runTool({"--plugin", kProbe, "-y", "--tail", "0", "--mono-direction", c.direction,
                                     folder.file("mono.wav"), folder.file("out.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Sound out = readSound(folder.file("out.wav"));
        ASSERT_EQ(out.frames(), 300);
        for (std::int64_t i = 0; i < 300; ++i) {
            const float s = mono.samples[static_cast<std::size_t>(i)];
            // Equality is exact here and below. Cosine of 90 degrees worked out in doubles is
            // about 6e-17 and not 0, so gains on the axes must come out as true zeros and ones to
            // pass.
            ASSERT_EQ(out.at(i, 0), s);
            ASSERT_EQ(out.at(i, 1), s * c.y);
            ASSERT_EQ(out.at(i, 2), s * c.z);
            ASSERT_EQ(out.at(i, 3), s * c.x);
        }
    }
}

TEST(RenderRate, IsTheHostRateOfAnImpulseRender)
{
    ScratchFolder folder;
    // Back<->Front at 1 makes the probe report the sample rate in Y.
    const ToolRun run = runTool({"--plugin", kProbe, "--impulse", "--rate", "96000", "--tail", "0.01", "--set-host",
                                 "back<->front=1", folder.file("ir.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: rendering at 96000 Hz; the reverb is tuned for 44100 Hz"), std::string::npos)
        << run.err;
    const Sound out = readSound(folder.file("ir.wav"));
    EXPECT_EQ(out.sampleRate, 96000);
    // One impulse frame plus 0.01 s at 96000 Hz, which is 960 frames; the tail is measured at the
    // requested rate too.
    EXPECT_EQ(out.frames(), 1 + 960);
    // The rate in the file header and the rate the plug-in was told are separate things; this
    // checks the second, through channel 1, which is Y.
    EXPECT_EQ(out.at(0, 1), 96000.0f);
}

// --- Several inputs -------------------------------------------------------------

TEST(RenderSeveralInputs, EachIntoTheFolderUnderItsOwnNameTheSameAsAloneAndAFailureDoesNotStopTheRest)
{
    ScratchFolder folder;
    for (int i = 0; i < 5; ++i)
        writeSound(folder.file("in" + std::to_string(i) + ".wav"), ambixSound(2000 + 100 * i, 44100, static_cast<std::uint32_t>(10 + i)));
    // Two channels are neither mono nor first-order ambisonics, so this input must fail while its
    // neighbours render.
    Sound stereo;
    stereo.channels = 2;
    stereo.samples = testSignal(100, 2);
    writeSound(folder.file("stereo.wav"), stereo);

    std::vector<std::string> arguments = {"--plugin", kPlugin, "--quiet", "--tail", "0.1", "-j", "3",
                                          "--output-dir", folder.file("out")};
    for (int i = 0; i < 5; ++i) {
        arguments.push_back(folder.file("in" + std::to_string(i) + ".wav"));
        // The bad file goes between in2 and in3, so good files come both before and after it.
        if (i == 2)
            arguments.push_back(folder.file("stereo.wav"));
    }
    const ToolRun run = runTool(arguments);
    // Status 1 says that something failed while the batch ran; the refusals further down, made
    // before any rendering, give 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("halvorin-render: " + folder.file("stereo.wav") + " has 2 channels"),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("halvorin-render: 1 of 6 files failed\n"), std::string::npos) << run.err;
    // Two lines in all: one for the stereo file and one for the count. The five good files add
    // nothing.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;

    // A second folder for the single renders, so that they can keep the same names without meeting
    // the batch's outputs.
    ScratchFolder out;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("out")))
        written.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order, so they are sorted before the
    // comparison.
    std::sort(written.begin(), written.end());
    // The list is complete: no stereo.wav and no half-written leftovers may be there.
    EXPECT_EQ(written, (std::vector<std::string>{"in0.wav", "in1.wav", "in2.wav", "in3.wav", "in4.wav"}));
    for (int i = 0; i < 5; ++i) {
        const std::string name = "in" + std::to_string(i) + ".wav";
        const ToolRun alone = runTool({"--plugin", kPlugin, "--quiet", "--tail", "0.1", folder.file(name),
                                       out.file(name)});
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        // Inputs differ in length and seed, so swapped outputs would show. The match must be
        // exact: neither the other jobs nor a file rendered earlier may leave a trace in the
        // result.
        EXPECT_EQ(bitsOf(readSound(folder.file("out/" + name)).samples), bitsOf(readSound(out.file(name)).samples))
            << name;
    }

    // Outputs there already are refused file by file, each named, unless
    // the user asks to replace them; all good: status 0. Two inputs of one
    // name would collide: refused.
    // The folder with a slash, as people type it: the outputs named once with it.
    const std::vector<std::string> again = {"--plugin", kProbe, "--tail", "0", "--output-dir", folder.file("out/"),
                                            folder.file("in0.wav"), folder.file("in1.wav")};
    const std::string before = readText(folder.file("out/in0.wav"));
    const ToolRun refused = runTool(again);
    EXPECT_EQ(refused.exitCode, 2);
    // Both names must appear after one run, so the check may not stop at the first output it
    // finds.
    for (const std::string name : {"in0.wav", "in1.wav"})
        EXPECT_NE(refused.err.find("the output " + folder.file("out/" + name) +
                                   " exists already; give --overwrite (or -y) to replace it"),
                  std::string::npos) << refused.err;
    EXPECT_EQ(readText(folder.file("out/in0.wav")), before);
    std::vector<std::string> replacing = again;
    replacing.push_back("--overwrite");
    EXPECT_EQ(runTool(replacing).exitCode, 0);
    // The inputs lie in different folders but share a file name, and outputs are named after that
    // alone. The target folder already holds an in0.wav from the single renders; the collision
    // still has to be reported.
    const ToolRun collision = runTool({"--plugin", kProbe, "--output-dir", out.path(), folder.file("in0.wav"),
                                       folder.file("out/in0.wav")});
    EXPECT_EQ(collision.exitCode, 2);
    EXPECT_NE(collision.err.find("two inputs are named in0.wav"), std::string::npos) << collision.err;
}

// --- Finding the plug-in ----------------------------------------------------------

TEST(RenderFindsThePlugin, OnVstPathAndInTheHomeFolderAndOtherwiseSaysWhereItLooked)
{
    ScratchFolder folder;
    // A copy of the tool with no plug-in beside it or in a tree around it.
    ::mkdir(folder.file("bin").c_str(), 0755);
    std::filesystem::copy_file(HALVORIN_RENDER_BINARY, folder.file("bin/halvorin-render"));
    ::mkdir(folder.file("vst").c_str(), 0755);
    ::mkdir(folder.file("home").c_str(), 0755);
    ::mkdir(folder.file("home/.lxvst").c_str(), 0755);
    const std::string tool = folder.file("bin/halvorin-render");

    // The first folder in VST_PATH does not exist and the doubled colon leaves an empty element in
    // the middle; neither may keep the search from reaching the folder after them.
    const ToolRun missing = runProgram(tool, {"--list"}, {{"VST_PATH", folder.file("none") + "::" + folder.file("vst")},
                                                          {"HOME", folder.file("home")}});
    EXPECT_EQ(missing.exitCode, 1);
    // Places that do not exist, such as none and home/.vst, must be listed as well, since the list
    // tells the user where a plug-in could go. Only presence is checked here, not order.
    for (const std::string& place :
         std::vector<std::string>{folder.file("bin/Halvorin2.so"), folder.file("none/Halvorin2.so"), folder.file("vst/Halvorin2.so"),
          folder.file("home/.vst/Halvorin2.so"), folder.file("home/.lxvst/Halvorin2.so"),
          std::string("/usr/lib/lxvst/Halvorin2.so")})
        EXPECT_NE(missing.err.find(place), std::string::npos) << place << '\n' << missing.err;

    // The probe takes the plug-in's file name, so the parameters that --list prints are what tells
    // the two libraries apart.
    std::filesystem::copy_file(kProbe, folder.file("home/.lxvst/Halvorin2.so"));
    const ToolRun fromHome = runProgram(tool, {"--list"}, {{"HOME", folder.file("home")}, {"VST_PATH", ""}});
    ASSERT_EQ(fromHome.exitCode, 0) << fromHome.err;
    EXPECT_NE(fromHome.out.find("Back<->Front"), std::string::npos); // the probe's parameters

    // The probe stays in the home folder, so both places now offer a Halvorin2.so and the search
    // order decides which one is loaded.
    std::filesystem::copy_file(kPlugin, folder.file("vst/Halvorin2.so"));
    const ToolRun fromPath = runProgram(tool, {"--list"}, {{"HOME", folder.file("home")},
                                                           {"VST_PATH", folder.file("vst")}});
    ASSERT_EQ(fromPath.exitCode, 0) << fromPath.err;
    EXPECT_NE(fromPath.out.find("Scatter Coefficient"), std::string::npos); // VST_PATH comes first
}

} // namespace
} // namespace halvorin::render::test
