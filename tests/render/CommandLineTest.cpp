#include "CommandLine.h"
#include "ToolError.h"

#include <gtest/gtest.h>

namespace halvorin::render {
namespace {

TEST(CommandLine, DefaultsForAPlainRender)
{
    const RenderOptions options = parseCommandLine({"in.wav", "out.wav"});
    EXPECT_EQ(options.inputPath, "in.wav");
    EXPECT_EQ(options.outputPath, "out.wav");
    EXPECT_EQ(options.blockSize, 512);
    EXPECT_EQ(options.tailSeconds, 3.0);
    EXPECT_EQ(options.encoding, SampleEncoding::Default);
    EXPECT_TRUE(options.pluginPath.empty());
    EXPECT_FALSE(options.impulse || options.mono || options.fuma || options.quiet || options.list);
}

TEST(CommandLine, ValuesInEitherSpellingAndRepeatedSettingsInOrder)
{
    const RenderOptions options = parseCommandLine(
        {"--block=64", "--tail", "0.25", "--set", "Room size=0.9", "--set=4=1", "--set", "room size=0",
         "--plugin", "lib/Other.so", "--format", "pcm24", "--plot=p.png", "-q", "in.flac", "out.caf"});
    EXPECT_EQ(options.blockSize, 64);
    EXPECT_EQ(options.tailSeconds, 0.25);
    ASSERT_EQ(options.settings.size(), 3u);
    EXPECT_EQ(options.settings[0].parameter, "Room size");
    EXPECT_EQ(options.settings[0].value, 0.9f);
    EXPECT_EQ(options.settings[1].parameter, "4");
    EXPECT_EQ(options.settings[1].value, 1.0f);
    EXPECT_EQ(options.settings[2].value, 0.0f);
    EXPECT_EQ(options.pluginPath, "lib/Other.so");
    EXPECT_EQ(options.encoding, SampleEncoding::Pcm24);
    EXPECT_EQ(options.plotPath, "p.png");
    EXPECT_TRUE(options.quiet);
}

TEST(CommandLine, ImpulseDirectionImpliesImpulseAndTakesNegativeAngles)
{
    const RenderOptions options = parseCommandLine({"--impulse-direction", "-90,-45.5", "ir.wav"});
    EXPECT_TRUE(options.impulse);
    ASSERT_TRUE(options.impulseDirection);
    EXPECT_EQ(options.impulseDirection->azimuthDegrees, -90.0);
    EXPECT_EQ(options.impulseDirection->elevationDegrees, -45.5);
    EXPECT_EQ(options.outputPath, "ir.wav");
    EXPECT_TRUE(options.inputPath.empty());
}

TEST(CommandLine, FileNamesThatLookLikeOptionsAfterTheDoubleDash)
{
    const RenderOptions options = parseCommandLine({"--mono", "--", "--in.wav", "-"});
    EXPECT_TRUE(options.mono);
    EXPECT_EQ(options.inputPath, "--in.wav");
    EXPECT_EQ(options.outputPath, "-");
}

TEST(CommandLine, ListAndPlotOnlyImpulseNeedNoOutput)
{
    EXPECT_TRUE(parseCommandLine({"--list", "--set", "0=1"}).list);
    const RenderOptions options = parseCommandLine({"--impulse", "--plot", "ir.png"});
    EXPECT_TRUE(options.outputPath.empty());
    EXPECT_EQ(options.plotPath, "ir.png");
}

TEST(CommandLine, HelpNeedsNoFileNames)
{
    EXPECT_TRUE(parseCommandLine({"--help"}).help);
    EXPECT_TRUE(parseCommandLine({"--mono", "--fuma", "-h"}).help);
    EXPECT_NE(usageText().find("--impulse-direction AZ,EL"), std::string::npos);
}

struct BadCommandLine {
    std::vector<std::string> arguments;
    std::string message; // a part of the one-line error
};

void PrintTo(const BadCommandLine& c, std::ostream* os)
{
    *os << c.message;
}

class CommandLineMistake : public testing::TestWithParam<BadCommandLine> {};

TEST_P(CommandLineMistake, IsAUsageErrorThatSaysWhat)
{
    try {
        parseCommandLine(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.exitCode(), kExitUsage);
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineMistake,
    testing::Values(
        BadCommandLine{{}, "no input and output file"},
        BadCommandLine{{"in.wav"}, "no output file"},
        BadCommandLine{{"a.wav", "b.wav", "c.wav"}, "too many file names"},
        BadCommandLine{{"--frobnicate", "a.wav", "b.wav"}, "unknown option --frobnicate"},
        BadCommandLine{{"--mono=1", "a.wav", "b.wav"}, "--mono takes no value"},
        BadCommandLine{{"a.wav", "b.wav", "--block"}, "--block needs a value"},
        BadCommandLine{{"--block", "0", "a.wav", "b.wav"}, "--block takes a frame count"},
        BadCommandLine{{"--block", "65537", "a.wav", "b.wav"}, "--block takes a frame count"},
        BadCommandLine{{"--block", "12x", "a.wav", "b.wav"}, "--block takes a frame count"},
        BadCommandLine{{"--tail", "-1", "a.wav", "b.wav"}, "--tail takes seconds"},
        BadCommandLine{{"--tail", "nan", "a.wav", "b.wav"}, "--tail takes seconds"},
        BadCommandLine{{"--set", "Room size", "a.wav", "b.wav"}, "--set takes NAME=VALUE"},
        BadCommandLine{{"--set", "=0.5", "a.wav", "b.wav"}, "--set takes NAME=VALUE"},
        BadCommandLine{{"--set", "Room size=1.5", "a.wav", "b.wav"}, "is outside 0..1"},
        BadCommandLine{{"--set", "Room size=-0.1", "a.wav", "b.wav"}, "is outside 0..1"},
        BadCommandLine{{"--set", "Room size=abc", "a.wav", "b.wav"}, "'abc' is not a number"},
        BadCommandLine{{"--set", "Room size=", "a.wav", "b.wav"}, "is not a number"},
        BadCommandLine{{"--set", "Room size=inf", "a.wav", "b.wav"}, "is not a number"},
        BadCommandLine{{"--format", "mp3", "a.wav", "b.wav"}, "--format takes float"},
        BadCommandLine{{"--impulse-direction", "90", "ir.wav"}, "AZIMUTH,ELEVATION"},
        BadCommandLine{{"--impulse-direction", "0,91", "ir.wav"}, "outside -90..90"},
        BadCommandLine{{"--impulse"}, "--impulse needs an output file"},
        BadCommandLine{{"--impulse", "in.wav", "out.wav"}, "--impulse takes one file name"},
        BadCommandLine{{"--impulse", "--fuma", "ir.wav"}, "--impulse reads none"},
        BadCommandLine{{"--mono", "--fuma", "a.wav", "b.wav"}, "exclude each other"},
        BadCommandLine{{"--list", "a.wav"}, "--list takes no file names"}));

} // namespace
} // namespace halvorin::render
