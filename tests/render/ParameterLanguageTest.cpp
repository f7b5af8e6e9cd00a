// --set in the terms of the plug-in's displays, --set-host, --preset and what
// --list says about them, through the halvorin-render binary and the real
// plug-in, checked against the plug-in driven directly.
#include "DirectHost.h"
#include "RenderTestSupport.h"

#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace halvorin::render::test {
namespace {

// The host value, true value and display columns of one parameter's row in
// --list.
struct ListedParameter {
    // Outside the host range 0..1, so a row that was not found cannot pass for a real value.
    float value = -1.0f;
    std::string shown;
    std::string display;
};

// Cuts each row at the positions of the column titles in the header, because names such as "Room
// size" and true values such as "-20.00 dB" contain spaces themselves. The name must match in full
// and in case. A missing row is recorded as a test failure, and the caller goes on with the
// default values.
ListedParameter listed(const std::string& listing, const std::string& name)
{
    std::istringstream lines(listing);
    std::string header, line;
    std::getline(lines, header);
    const std::size_t nameAt = header.find("name"), labelAt = header.find("label"),
                      valueAt = header.find("host value"), shownAt = header.find("true value"),
                      displayAt = header.find("display");
    const auto field = [&](std::size_t from, std::size_t to) {
        std::string text = line.substr(from, to - from);
        // For a field of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the
        // whole text is erased and an empty string comes back.
        return text.erase(text.find_last_not_of(' ') + 1);
    };
    // The first empty line ends the table. The text --list prints after it names the parameters
    // again, and those lines must not be read as rows.
    while (std::getline(lines, line) && !line.empty()) {
        if (field(nameAt, labelAt) == name)
            return {std::strtof(field(valueAt, shownAt).c_str(), nullptr), field(shownAt, displayAt),
                    line.size() > displayAt ? line.substr(displayAt) : ""};
    }
    ADD_FAILURE() << "no row for " << name << " in\n" << listing;
    return {};
}

struct DisplayCase {
    std::string setting;       // what the user types after --set
    // The name as --list spells it. It is kept apart from the setting because the user may write
    // it in another case ("wet level") or give the index instead (6 for Reverb Method).
    std::string parameter;
    std::string shown;         // the true value --list then gives
    std::string display;       // what the plug-in then shows, cut to four characters
    // Its host value is the place of the true value within the parameter's range. Back<->Front
    // runs from -100% to 100%, so -39% is (-0.39 + 1) / 2 = 0.305; Room size runs from 0.7 to
    // 0.98, so 0.84 is 0.14 / 0.28 = 0.5.
    std::string settingLine;   // what a render prints about it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DisplayCase. A failing case is then named by its setting rather than by a dump of its bytes.
void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.setting;
}

class SetByDisplay : public testing::TestWithParam<DisplayCase> {};

// Runs every setting twice, through --list and through a short render, so that the table and the
// line the render prints must agree on the same value.
TEST_P(SetByDisplay, TakesTheDisplaysTermsExactlyAndSaysWhatItSet)
{
    const DisplayCase& c = GetParam();
    const ToolRun list = runTool({"--plugin", kPlugin, "--list", "--set", c.setting});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(listed(list.out, c.parameter).shown, c.shown) << list.out;
    EXPECT_EQ(listed(list.out, c.parameter).display, c.display) << list.out;

    ScratchFolder folder;
    const ToolRun render = runTool({"--plugin", kPlugin, "--impulse", "--tail", "0.01", "--set", c.setting,
                                    folder.file("ir.wav")});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    // Its first line; Freeze adds a warning after it.
    EXPECT_EQ(render.err.substr(0, render.err.find('\n') + 1), "halvorin-render: " + c.settingLine + "\n");
}

// The plug-in cuts its digits toward zero, so a display often reads one
// step short of the true value: -20 dB shows "-19.", the default room "0.83".
INSTANTIATE_TEST_SUITE_P(
    Table, SetByDisplay,
    testing::Values(
        DisplayCase{"Wet level=-20 dB", "Wet level", "-20.00 dB", "-19.",
                    "Wet level = -20.00 dB (host value 0.033333335, display -19. dB)"},
        // A bare number is read as the display reads, so with or without the unit.
        DisplayCase{"Wet level=-20", "Wet level", "-20.00 dB", "-19.",
                    "Wet level = -20.00 dB (host value 0.033333335, display -19. dB)"},
        DisplayCase{"wet level=0.00", "Wet level", "0.00 dB", "0.00",
                    "Wet level = 0.00 dB (host value 0.33333334, display 0.00 dB)"},
        DisplayCase{"Dry level=-3", "Dry level", "-3.00 dB", "-3.0",
                    "Dry level = -3.00 dB (host value 0.35397288, display -3.0 dB)"},
        DisplayCase{"Dry level=-oo", "Dry level", "-oo dB", "-oo", "Dry level = -oo dB (host value 0, display -oo dB)"},
        DisplayCase{"Dry level=+6.02 dB", "Dry level", "6.02 dB", "6.01",
                    "Dry level = 6.02 dB (host value 0.9999309, display 6.01 dB)"},
        DisplayCase{"Damping=50", "Damping", "50%", "50", "Damping = 50% (host value 0.5, display 50%)"},
        DisplayCase{"Spread=  7 % ", "Spread", "7%", "7", "Spread = 7% (host value 0.07, display 7%)"},
        DisplayCase{"Back<->Front=-39%", "Back<->Front", "-39%", "-38",
                    "Back<->Front = -39% (host value 0.305, display -38%)"},
        // The default room, whose display is cut to 0.83; 0.83 is a room just below it.
        DisplayCase{"Room size=0.84", "Room size", "0.84", "0.83", "Room size = 0.84 (host value 0.5, display 0.83)"},
        DisplayCase{"Room size=0.83", "Room size", "0.83", "0.82",
                    "Room size = 0.83 (host value 0.4642857, display 0.82)"},
        DisplayCase{"Scatter Coefficient=0.25", "Scatter Coefficient", "0.25", "0.25",
                    "Scatter Coefficient = 0.25 (host value 0.5, display 0.25)"},
        DisplayCase{"Mode=freeze", "Mode", "Freeze", "Freeze", "Mode = Freeze (host value 1, display Freeze)"},
        DisplayCase{"Mode=Normal", "Mode", "Normal", "Normal", "Mode = Normal (host value 0, display Normal)"},
        DisplayCase{"Reverb Method=w  reverb", "Reverb Method", "W Reverb", "W Reverb",
                    "Reverb Method = W Reverb (host value 0, display W Reverb)"},
        DisplayCase{"6=A Format Scatterverb", "Reverb Method", "A Format Scatterverb", "A Format Scatterverb",
                    "Reverb Method = A Format Scatterverb (host value 1, display A Format Scatterverb)"}));

// A plain TEST can share this suite name because the parameterised cases are registered under
// Table/SetByDisplay.
TEST(SetByDisplay, TextTheDisplayCannotShowIsAUsageErrorNamingWhatTheParameterTakes)
{
    const std::string orHost = " (or a host value 0..1 through --set-host)";
    // Each message is searched for within the error output, so an entry may give just the part
    // that matters to its case. The nan case is there because common number parsers accept that
    // word, and a NaN compares false with both ends of a range.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mode=Loud", "--set Mode=Loud: it shows words, not that; Mode takes the words Normal or Freeze" + orHost},
        {"Mode=1", "it shows words, not that; Mode takes the words Normal or Freeze"},
        {"Room size=0.83 dB", "it shows no dB; Room size takes 0.7 to 0.98" + orHost},
        {"Room size=0.99", "that is outside what it shows; Room size takes 0.7 to 0.98"},
        {"Damping=150%", "that is outside what it shows; Damping takes 0% to 100%"},
        {"Wet level=10 dB", "Wet level takes -oo dB to 9.54 dB"},
        {"Wet level=loud dB", "'loud dB' is not a number it shows"},
        {"Spread=Freeze", "'Freeze' is not a number it shows; Spread takes 0% to 100%"},
        {"Spread=nan", "'nan' is not a number it shows"},
    };
    for (const auto& [setting, message] : cases) {
        ScratchFolder folder;
        const ToolRun run = runTool({"--plugin", kPlugin, "--impulse", "--set", setting, folder.file("ir.wav")});
        EXPECT_EQ(run.exitCode, 2) << setting;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        // The setting must be refused before the output file is created.
        EXPECT_TRUE(folder.entries().empty());
    }
}

TEST(SetByDisplay, ARenderFrozenFromTheStartSaysItIsTheDrySignalAlone)
{
    ScratchFolder folder;
    Sound in;
    in.samples = testSignal(2000, 4, 3);
    writeSound(folder.file("in.wav"), in);
    // The runs below pass --quiet, and the whole error output is compared, so this warning must
    // survive --quiet and be the only thing printed.
    const std::string warning = "halvorin-render: warning: Mode is Freeze from the start, and a frozen reverb takes "
                                "in no input: the output is the dry signal alone";
    struct Case {
        std::vector<std::string> settings;
        std::string said; // after the warning's common part
        float dryGain;
    };
    // The first case leaves Dry level at its default and expects silence; the second raises it to
    // 0 dB, a gain of 1, and expects the input back.
    for (const Case& c : {Case{{"--set", "Mode=Freeze"}, " (Dry level -oo: silence)\n", 0.0f},
                          Case{{"--set", "Mode=Freeze", "--set", "Dry level=0 dB"}, "\n", 1.0f}}) {
        std::vector<std::string> arguments = {"--plugin", kPlugin, "--quiet", "-y", "--tail", "0.1"};
        arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
        arguments.insert(arguments.end(), {folder.file("in.wav"), folder.file("out.wav")});
        const ToolRun run = runTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, warning + c.said);
        const Sound out = readSound(folder.file("out.wav"));
        ASSERT_GE(out.samples.size(), in.samples.size());
        // The dry path at 0 dB gives the input back but for W's rounding
        // through the internal scaling; nothing else is added.
        for (std::size_t i = 0; i < out.samples.size(); ++i) {
            // Past the end of the input the expected value is 0, so the 0.1 s tail is checked as
            // well: a frozen reverb must add nothing there.
            const float dry = i < in.samples.size() ? c.dryGain * in.samples[i] : 0.0f;
            ASSERT_NEAR(out.samples[i], dry, 1e-6f) << i;
        }
    }
    // The same kind of setting with the other word must print nothing, which ties the warning to
    // Freeze and not to setting Mode at all.
    const ToolRun normal = runTool({"--plugin", kPlugin, "--quiet", "-y", "--tail", "0", "--set", "Mode=Normal",
                                    folder.file("in.wav"), folder.file("out.wav")});
    EXPECT_EQ(normal.err, "");
}

// The same text means another room under --set: there 0.83 is the true value and gives host value
// 0.4642857, while here it is the host value and gives a room of 0.9324.
TEST(SetHostValue, IsTheHostValueItselfAndShowsBoth)
{
    ScratchFolder folder;
    const ToolRun run = runTool({"--plugin", kPlugin, "--impulse", "--tail", "0.01", "--set-host", "Room size=0.83",
                                 "--set-host", "Wet level=0.03", folder.file("ir.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Room size is 0.7 + 0.83 * 0.28 = 0.9324. Wet level is a linear gain of up to 3 (9.54 dB), so
    // 0.03 gives 0.09, which is -20.92 dB.
    EXPECT_EQ(run.err, "halvorin-render: Room size = 0.9324 (host value 0.83, display 0.93)\n"
                       "halvorin-render: Wet level = -20.92 dB (host value 0.03, display -20. dB)\n");
}

TEST(ListWithThePlugin, SaysWhatEachParameterTakesAndNamesThePresets)
{
    const ToolRun run = runTool({"--plugin", kPlugin, "--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The line breaks at both ends make each entry match whole lines, and the first entry also
    // fixes the order of the heading and the first two parameters.
    for (const std::string line :
         {"\n--set NAME=VALUE takes what the display shows, its unit optional; --set-host\n"
          "NAME=VALUE the host value 0..1 that automation stores:\n"
          "  Mode                 the words Normal or Freeze\n"
          "  Room size            0.7 to 0.98\n",
          "\n  Wet level            -oo dB to 9.54 dB\n",
          "\n  Dry level            -oo dB to 6.02 dB\n",
          "\n  Reverb Method        the words W Reverb or A Format Scatterverb\n",
          "\n  Scatter Coefficient  0 to 0.5\n",
          "\n  Back<->Front         -100% to 100%\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    for (const FactoryPreset& preset : kFactoryPresets)
        EXPECT_NE(run.out.find("\n  " + std::string(preset.name) + "\n"), std::string::npos) << preset.name;
}

// --- Factory presets ---------------------------------------------------------

std::string exactly(float value)
{
    char text[32];
    // Nine significant digits are enough to bring any float back exactly from its decimal text;
    // with fewer, the bit-for-bit comparison of presets could fail on the printing alone.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Renders each preset three ways: by name, by one --set-host per value, and through
// renderDirectly. Both files are compared with the direct render, so a mistake the tool makes in
// both of its own ways still shows.
TEST(PresetWithThePlugin, IsBitForBitTheSameAsSettingItsElevenValues)
{
    ScratchFolder folder;
    Sound in;
    in.samples = testSignal(3000, 4, 9);
    writeSound(folder.file("in.wav"), in);
    const double tail = 0.2;
    std::vector<float> fed = in.samples;
    // The direct host knows no tail, so the silence is appended here: 0.2 s at 44100 Hz is 8820
    // frames of four samples. This value and the "0.2" given to --tail must change together, or
    // the lengths differ.
    fed.resize(fed.size() + 4 * static_cast<std::size_t>(tail * 44100), 0.0f);
    for (const FactoryPreset& preset : kFactoryPresets) {
        SCOPED_TRACE(std::string(preset.name));
        const ToolRun byName = runTool({"--plugin", kPlugin, "--quiet", "-y", "--tail", "0.2", "--preset",
                                        std::string(preset.name), folder.file("in.wav"), folder.file("preset.wav")});
        ASSERT_EQ(byName.exitCode, 0) << byName.err;
        std::vector<std::string> arguments = {"--plugin", kPlugin, "--quiet", "-y", "--tail", "0.2"};
        IndexedSettings settings;
        for (std::size_t i = 0; i < preset.values.size(); ++i) {
            // The position in preset.values is the parameter's index, and --set-host accepts that
            // index in place of the name.
            arguments.insert(arguments.end(), {"--set-host", std::to_string(i) + "=" + exactly(preset.values[i])});
            settings.emplace_back(static_cast<int>(i), preset.values[i]);
        }
        arguments.insert(arguments.end(), {folder.file("in.wav"), folder.file("set.wav")});
        const ToolRun bySetting = runTool(arguments);
        ASSERT_EQ(bySetting.exitCode, 0) << bySetting.err;

        // No --block is passed to the tool, so the 512 here has to equal the block size it uses by
        // default.
        const std::vector<float> expected = renderDirectly(fed, 44100, 512, settings);
        EXPECT_EQ(bitsOf(readSound(folder.file("preset.wav")).samples), bitsOf(expected));
        EXPECT_EQ(bitsOf(readSound(folder.file("set.wav")).samples), bitsOf(expected));
    }
}

TEST(PresetWithThePlugin, ALaterSetOverridesOneParameterAndTheRenderSaysWhatItSet)
{
    const FactoryPreset& preset = kFactoryPresets.front();
    const ToolRun list = runTool({"--plugin", kPlugin, "--list", "--preset", std::string(preset.name), "--set",
                                  "Damping=7%"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Only Room size (index 1) is set, since only its row is compared. The expected number is read
    // back from the plug-in, so whatever it does to the value when storing it is included.
    const std::vector<ParameterReport> direct = parametersOf({{1, preset.values[1]}});
    // Compared without tolerance, so --list has to print the host value with enough digits to give
    // the same float again.
    EXPECT_EQ(listed(list.out, "Room size").value, direct[1].value);
    EXPECT_EQ(listed(list.out, "Damping").display, "7");

    ScratchFolder folder;
    const ToolRun render = runTool({"--plugin", kPlugin, "--impulse", "--tail", "0.01", "--preset",
                                    std::string(preset.name), "--set", "Damping=7%", folder.file("ir.wav")});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    // One line for each of the eleven, the overridden one with its last value.
    EXPECT_EQ(std::count(render.err.begin(), render.err.end(), '\n'), 11) << render.err;
    EXPECT_NE(render.err.find("halvorin-render: Damping = 7% (host value 0.07, display 7%)\n"), std::string::npos)
        << render.err;
}

} // namespace
} // namespace halvorin::render::test
