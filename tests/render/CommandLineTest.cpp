/*
 * Checks how an argument list becomes RenderOptions. A parse either returns the options or throws
 * a ToolError, whose exit code and one-line message are tested against a table of mistakes. The
 * option table is walked as well, so that every spelling in it reaches the parser and every
 * heading appears in usageText(). Options are compared as parsed, before any plug-in has
 * interpreted a parameter name or display text.
 */
#include "CommandLine.h"
#include "Documentation.h"
#include "ToolError.h"

#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <cctype>

namespace halvorin::render {
namespace {

// The last entry of the table, so that finding it takes a lookup that reaches the end, and no
// preset name is fixed here.
const std::string kFactoryPresetNameForTest(kFactoryPresets.back().name);

std::string upperCase(std::string text)
{
    // toupper is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TEST(CommandLine, DefaultsForAPlainRender)
{
    const RenderOptions options = parseCommandLine({"in.wav", "out.wav"});
    EXPECT_EQ(options.inputPath, "in.wav");
    EXPECT_EQ(options.outputPath, "out.wav");
    EXPECT_EQ(options.blockSize, 512);
    EXPECT_FALSE(options.tailSeconds); // auto: until the reverb has died away
    EXPECT_EQ(options.encoding, SampleEncoding::Default);
    EXPECT_TRUE(options.pluginPath.empty());
    EXPECT_FALSE(options.impulse || options.mono || options.fuma || options.quiet || options.list);
}

TEST(CommandLine, ValuesInEitherSpellingAndRepeatedSettingsInOrder)
{
    // In --set-host=4=1 the first '=' ends the option's name and the second splits the setting,
    // giving parameter "4" and value 1. The two settings of the room size are not merged, although
    // their names differ only in case: three entries remain, in the order given.
    const RenderOptions options = parseCommandLine(
        {"--block=64", "--tail", "0.25", "--set-host", "Room size=0.9", "--set-host=4=1", "--set-host", "room size=0",
         "--plugin", "lib/Other.so", "--format", "pcm24", "--plot=p.png", "-q", "--tuning", "resample",
         "in.flac", "out.caf"});
    EXPECT_EQ(options.blockSize, 64);
    EXPECT_EQ(options.tailSeconds, 0.25);
    ASSERT_EQ(options.settings.size(), 3u);
    EXPECT_EQ(options.settings[0].parameter, "Room size");
    // 0.9 has no exact float, so equality holds only if the parsed text rounds to the same float
    // as the literal.
    EXPECT_EQ(options.settings[0].hostValue, 0.9f);
    EXPECT_EQ(options.settings[1].parameter, "4");
    EXPECT_EQ(options.settings[1].hostValue, 1.0f);
    EXPECT_EQ(options.settings[2].hostValue, 0.0f);
    EXPECT_EQ(options.pluginPath, "lib/Other.so");
    EXPECT_EQ(options.encoding, SampleEncoding::Pcm24);
    EXPECT_EQ(options.plotPath, "p.png");
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.tuning, RenderTuning::Resample);
    // For a single-valued option the later one wins. Plugin is also the default, which the next
    // check establishes on its own.
    EXPECT_EQ(parseCommandLine({"--tuning=resample", "--tuning=plugin", "a.wav", "b.wav"}).tuning,
              RenderTuning::Plugin);
    EXPECT_EQ(parseCommandLine({"a.wav", "b.wav"}).tuning, RenderTuning::Plugin);
}

TEST(CommandLine, EverySetWaitsForThePluginAndKeepsItsPlaceAmongTheHostValues)
{
    // Both kinds of setting share one list. Mode=Freeze at index 1 is therefore followed by the
    // host value Mode=0 at index 2, and whoever applies the list in order ends with the later one.
    const RenderOptions options = parseCommandLine(
        {"--set", "Wet level=-6 dB", "--set", "Mode=Freeze", "--set-host", "Mode=0", "--set", "Dry level=-oo",
         "--set", "2=50", "--tail", "auto", "in.wav", "out.wav"});
    ASSERT_EQ(options.settings.size(), 5u);
    EXPECT_EQ(options.settings[0].displayText, "-6 dB");
    EXPECT_EQ(options.settings[1].displayText, "Freeze");
    EXPECT_EQ(options.settings[2].hostValue, 0.0f);
    EXPECT_EQ(options.settings[3].displayText, "-oo");
    EXPECT_EQ(options.settings[4].displayText, "50"); // a bare number is a display too
    // Index 2 is left out because it came from --set-host; the other four hold display text and no
    // host value.
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        EXPECT_FALSE(options.settings[i].hostValue) << i;
    EXPECT_FALSE(options.tailSeconds);
}

TEST(CommandLine, ReplacingAnOutputAndTakingAmbixAreAskedForOnly)
{
    // The .amb extension alone does not switch ambix on.
    const RenderOptions plain = parseCommandLine({"in.amb", "out.wav"});
    EXPECT_FALSE(plain.overwrite || plain.ambix);
    for (const std::string option : {"--overwrite", "-y"})
        EXPECT_TRUE(parseCommandLine({option, "in.wav", "out.wav"}).overwrite) << option;
    EXPECT_TRUE(parseCommandLine({"--ambix", "in.amb", "out.wav"}).ambix);
}

TEST(CommandLine, NewerOptions)
{
    const RenderOptions preset = parseCommandLine(
        {"--preset", upperCase(kFactoryPresetNameForTest), "--tail=2", "in.wav", "out.wav"});
    EXPECT_EQ(preset.preset, kFactoryPresetNameForTest); // any letter case, the table's spelling back
    EXPECT_EQ(preset.tailSeconds, 2.0);

    // The direction switches mono on by itself, without --mono.
    const RenderOptions mono = parseCommandLine({"--mono-direction", "90,10", "in.wav", "out.wav"});
    EXPECT_TRUE(mono.mono);
    ASSERT_TRUE(mono.monoDirection);
    EXPECT_EQ(mono.monoDirection->azimuthDegrees, 90.0);
    EXPECT_EQ(mono.monoDirection->elevationDegrees, 10.0);

    EXPECT_EQ(parseCommandLine({"--impulse", "--rate", "96000", "ir.wav"}).impulseRate, 96000);
    EXPECT_TRUE(parseCommandLine({"--version"}).version);

    // With --output-dir every plain name is an input, even one after the option, so c.wav is not
    // taken as the output. The job count may be attached to -j or follow it.
    const RenderOptions batch = parseCommandLine({"-j3", "a.wav", "b.flac", "--output-dir", "out", "c.wav"});
    EXPECT_EQ(batch.inputPaths, (std::vector<std::string>{"a.wav", "b.flac", "c.wav"}));
    EXPECT_EQ(batch.outputFolder, "out");
    EXPECT_EQ(batch.jobs, 3);
    EXPECT_EQ(parseCommandLine({"-j", "2", "a.wav", "--output-dir=o"}).jobs, 2);
}

TEST(CommandLine, ImpulseDirectionImpliesImpulseAndTakesNegativeAngles)
{
    // The option takes the next argument as its value even though it begins with a dash. An
    // impulse render reads no input, so the only file name is the output.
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
    // The plot counts as the result here; --impulse with neither a plot nor a file name is a usage
    // error.
    const RenderOptions options = parseCommandLine({"--impulse", "--plot", "ir.png"});
    EXPECT_TRUE(options.outputPath.empty());
    EXPECT_EQ(options.plotPath, "ir.png");
}

TEST(CommandLine, HelpNeedsNoFileNames)
{
    EXPECT_TRUE(parseCommandLine({"--help"}).help);
    // --mono and --fuma exclude each other and no file is named, yet the request for help goes
    // through: it comes before those checks.
    EXPECT_TRUE(parseCommandLine({"--mono", "--fuma", "-h"}).help);
}

// --help and the manual page are written from the option table, and the
// parser takes only the spellings in it; each of them must also be handled.
// A value that the option refuses is fine here (a usage error), an option
// the parser does not know what to do with is not.
TEST(CommandLine, EveryDocumentedSpellingIsHandled)
{
    for (const OptionDescription& option : options()) {
        for (const std::string_view spelling : {option.name, option.alias}) {
            if (spelling.empty())
                continue;
            std::vector<std::string> arguments = {std::string(spelling)};
            // The value 1 suits some options and not others: --block accepts it, while --set
            // refuses it for want of an '='. Options without a value get none, since giving them
            // one is itself an error.
            if (!option.value.empty())
                arguments.emplace_back("1");
            arguments.insert(arguments.end(), {"in.wav", "out.wav"});
            try {
                parseCommandLine(arguments);
            } catch (const ToolError& error) {
                EXPECT_EQ(error.exitCode(), kExitUsage) << spelling << ": " << error.what();
            } catch (const std::exception& error) {
                ADD_FAILURE() << spelling << ": " << error.what();
            }
        }
    }
    // The name shares its beginning with --overwrite, so a lookup that matched by prefix would
    // find something.
    EXPECT_EQ(findOption("--overwhelm"), nullptr);
}

TEST(UsageText, ListsEveryOptionInLinesOfAtMost79Characters)
{
    const std::string text = usageText();
    EXPECT_EQ(text.rfind("Usage: halvorin-render [OPTIONS] INPUT OUTPUT\n", 0), 0u) << text;
    // The newline and two spaces tie the heading to the start of a line, so a mention inside
    // another option's description does not count.
    for (const OptionDescription& option : options())
        EXPECT_NE(text.find("\n  " + optionHeading(option)), std::string::npos) << optionHeading(option);
    EXPECT_NE(text.find("\n  --jobs N, -j N       render N files"), std::string::npos) << text;
    // A quoted example is never split across lines.
    EXPECT_NE(text.find("\"0 dB\""), std::string::npos);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // This must stop the test and not just record a failure: npos + 1 wraps to 0, and the loop
        // would start over from the first line without end.
        ASSERT_NE(end, std::string::npos) << "the text ends with a newline";
        // The length leaves out the newline and counts bytes: 79 passes and 80 fails.
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        start = end + 1;
    }
}

struct BadCommandLine {
    std::vector<std::string> arguments;
    std::string message; // a part of the one-line error
};

// GoogleTest finds this overload through the argument's namespace and names a failing case by its
// expected message.
void PrintTo(const BadCommandLine& c, std::ostream* os)
{
    *os << c.message;
}

class CommandLineMistake : public testing::TestWithParam<BadCommandLine> {};

// The message is matched as a fragment, so wording around it may change, but it must stay on one
// line.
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

// Values sit on both sides of a range (0 and 65537 for --block) or just past it (elevation 91).
// Others would slip through a careless number parser: "12x" has trailing characters, "nan" passes
// a test for being below zero because comparisons with it are false, and "autumn" begins like
// "auto". "-6 dB" is display text, which --set accepts but --set-host must refuse. A new case
// needs only the arguments and a fragment that tells its error from the others.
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
        BadCommandLine{{"--tuning", "44100", "a.wav", "b.wav"}, "--tuning takes plugin or resample"},
        BadCommandLine{{"--block", "65537", "a.wav", "b.wav"}, "--block takes a frame count"},
        BadCommandLine{{"--block", "12x", "a.wav", "b.wav"}, "--block takes a frame count"},
        BadCommandLine{{"--tail", "-1", "a.wav", "b.wav"}, "--tail takes auto or seconds"},
        BadCommandLine{{"--tail", "nan", "a.wav", "b.wav"}, "--tail takes auto or seconds"},
        BadCommandLine{{"--set", "Room size", "a.wav", "b.wav"}, "--set takes NAME=VALUE"},
        BadCommandLine{{"--set", "=0.5", "a.wav", "b.wav"}, "--set takes NAME=VALUE"},
        BadCommandLine{{"--set-host", "Room size=1.5", "a.wav", "b.wav"}, "the host value 1.5 is not a number from 0 to 1"},
        BadCommandLine{{"--set-host", "Room size=-0.1", "a.wav", "b.wav"}, "is not a number from 0 to 1"},
        BadCommandLine{{"--set-host", "Room size=-6 dB", "a.wav", "b.wav"}, "is not a number from 0 to 1"},
        BadCommandLine{{"--set", "Room size=", "a.wav", "b.wav"}, "no value after '='"},
        BadCommandLine{{"--set-host", "Room size=inf", "a.wav", "b.wav"}, "is not a number from 0 to 1"},
        BadCommandLine{{"--tail", "autumn", "a.wav", "b.wav"}, "--tail takes auto or seconds"},
        BadCommandLine{{"--preset", "No Such Preset", "a.wav", "b.wav"}, "no factory preset 'No Such Preset'; there are "},
        BadCommandLine{{"--rate", "96000", "a.wav", "b.wav"}, "a file keeps its own rate"},
        BadCommandLine{{"--impulse", "--rate", "999", "ir.wav"}, "--rate takes a sample rate"},
        BadCommandLine{{"--mono-direction", "0,95", "a.wav", "b.wav"}, "--mono-direction: elevation 95"},
        BadCommandLine{{"--mono-direction", "0,0", "--fuma", "a.wav", "b.wav"}, "exclude each other"},
        BadCommandLine{{"-j", "0", "a.wav", "--output-dir", "o"}, "-j takes a number of files"},
        BadCommandLine{{"--output-dir", "o"}, "needs at least one input file"},
        BadCommandLine{{"--impulse", "--output-dir", "o"}, "--impulse reads none"},
        BadCommandLine{{"--format", "mp3", "a.wav", "b.wav"}, "--format takes float"},
        BadCommandLine{{"--impulse-direction", "90", "ir.wav"}, "AZIMUTH,ELEVATION"},
        BadCommandLine{{"--impulse-direction", "0,91", "ir.wav"}, "outside -90..90"},
        BadCommandLine{{"--impulse"}, "--impulse needs an output file"},
        BadCommandLine{{"--impulse", "in.wav", "out.wav"}, "--impulse takes one file name"},
        BadCommandLine{{"--impulse", "--fuma", "ir.wav"}, "--impulse reads none"},
        BadCommandLine{{"--mono", "--fuma", "a.wav", "b.wav"}, "exclude each other"},
        BadCommandLine{{"--ambix", "--fuma", "a.amb", "b.wav"}, "--ambix and --fuma exclude each other"},
        BadCommandLine{{"--impulse", "--ambix", "ir.wav"}, "--ambix describes an input file"},
        BadCommandLine{{"--list", "a.wav"}, "--list takes no file names"}));

} // namespace
} // namespace halvorin::render
