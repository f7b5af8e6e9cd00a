// --set in the plug-in's own language, --preset and what --list says about
// them, through the halvorin-render binary and the real plug-in, checked
// against the plug-in driven directly.
#include "DirectHost.h"
#include "RenderTestSupport.h"

#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace halvorin::render::test {
namespace {

// The value and display columns of one parameter's row in --list.
struct ListedParameter {
    float value = -1.0f;
    std::string display;
};

ListedParameter listed(const std::string& listing, const std::string& name)
{
    std::istringstream lines(listing);
    std::string header, line;
    std::getline(lines, header);
    const std::size_t nameAt = header.find("name"), labelAt = header.find("label"),
                      valueAt = header.find("value"), displayAt = header.find("display");
    while (std::getline(lines, line) && !line.empty()) {
        std::string rowName = line.substr(nameAt, labelAt - nameAt);
        rowName.erase(rowName.find_last_not_of(' ') + 1);
        if (rowName == name)
            return {std::strtof(line.substr(valueAt, displayAt - valueAt).c_str(), nullptr),
                    line.size() > displayAt ? line.substr(displayAt) : ""};
    }
    ADD_FAILURE() << "no row for " << name << " in\n" << listing;
    return {};
}

struct DisplayCase {
    std::string setting;       // what the user types after --set
    std::string parameter;
    std::string display;       // what the plug-in then shows
    std::string settingLine;   // what a render prints about it
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.setting;
}

class SetByDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(SetByDisplay, FindsAHostValueThePluginShowsThatWayAndSaysSo)
{
    const DisplayCase& c = GetParam();
    const ToolRun list = runTool({"--plugin", kPlugin, "--list", "--set", c.setting});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(listed(list.out, c.parameter).display, c.display) << list.out;

    ScratchFolder folder;
    const ToolRun render = runTool({"--plugin", kPlugin, "--impulse", "--tail", "0.01", "--set", c.setting,
                                    folder.file("ir.wav")});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    EXPECT_EQ(render.err, "halvorin-render: " + c.settingLine + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetByDisplay,
    testing::Values(
        DisplayCase{"Wet level=-6 dB", "Wet level", "-6.0", "Wet level = 0.167 (-6.0 dB)"},
        DisplayCase{"wet level=0dB", "Wet level", "0.00", "Wet level = 0.3334 (0.00 dB)"},
        DisplayCase{"Dry level=-oo", "Dry level", "-oo", "Dry level = 0 (-oo dB)"},
        DisplayCase{"Dry level=+6.02 dB", "Dry level", "6.02", "Dry level = 1 (6.02 dB)"},
        DisplayCase{"Damping=50%", "Damping", "50", "Damping = 0.5 (50%)"},
        DisplayCase{"Spread=  7 % ", "Spread", "7", "Spread = 0.07 (7%)"},
        DisplayCase{"Back<->Front=-39%", "Back<->Front", "-39", "Back<->Front = 0.3 (-39%)"},
        DisplayCase{"Mode=freeze", "Mode", "Freeze", "Mode = 1 (Freeze)"},
        DisplayCase{"Mode=Normal", "Mode", "Normal", "Mode = 0 (Normal)"},
        DisplayCase{"Reverb Method=w  reverb", "Reverb Method", "W Reverb", "Reverb Method = 0 (W Reverb)"},
        DisplayCase{"6=A Format Scatterverb", "Reverb Method", "A Format Scatterverb",
                    "Reverb Method = 1 (A Format Scatterverb)"},
        // A bare number stays the host value, whatever the display would say.
        DisplayCase{"Room size=0.83", "Room size", "0.93", "Room size = 0.83 (0.93)"}));

TEST(SetByDisplay, TextThatMatchesNothingIsAUsageErrorNamingWhatTheParameterTakes)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mode=Loud", "--set Mode=Loud: no host value shows that; Mode takes a host value 0..1 or the words Normal or Freeze"},
        {"Room size=0.83 dB", "it shows no dB; Room size takes only a host value 0..1 (its display, 0.69 to 0.98, has no unit"},
        {"Damping=150%", "no host value shows that; Damping takes a host value 0..1 or a display from 0% to 100%"},
        {"Wet level=10 dB", "Wet level takes a host value 0..1 or a display from -oo dB to 9.54 dB"},
        {"Wet level=loud dB", "'loud dB' is not a number with a unit"},
        {"Spread=Freeze", "Spread takes a host value 0..1 or a display from 0% to 100%"},
    };
    for (const auto& [setting, message] : cases) {
        ScratchFolder folder;
        const ToolRun run = runTool({"--plugin", kPlugin, "--impulse", "--set", setting, folder.file("ir.wav")});
        EXPECT_EQ(run.exitCode, 2) << setting;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(folder.entries().empty());
    }
}

TEST(ListWithThePlugin, SaysWhatEachParameterTakesAndNamesThePresets)
{
    const ToolRun run = runTool({"--plugin", kPlugin, "--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const std::string line :
         {"\n  Mode                 a host value 0..1 or the words Normal or Freeze\n",
          "\n  Wet level            a host value 0..1 or a display from -oo dB to 9.54 dB\n",
          "\n  Dry level            a host value 0..1 or a display from -oo dB to 6.02 dB\n",
          "\n  Reverb Method        a host value 0..1 or the words W Reverb or A Format Scatterverb\n",
          "\n  Back<->Front         a host value 0..1 or a display from -100% to 100%\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    for (const FactoryPreset& preset : kFactoryPresets)
        EXPECT_NE(run.out.find("\n  " + std::string(preset.name) + "\n"), std::string::npos) << preset.name;
}

// --- Factory presets ---------------------------------------------------------

std::string exactly(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

TEST(PresetWithThePlugin, IsBitForBitTheSameAsSettingItsElevenValues)
{
    ScratchFolder folder;
    Sound in;
    in.samples = testSignal(3000, 4, 9);
    writeSound(folder.file("in.wav"), in);
    const double tail = 0.2;
    std::vector<float> fed = in.samples;
    fed.resize(fed.size() + 4 * static_cast<std::size_t>(tail * 44100), 0.0f);
    for (const FactoryPreset& preset : kFactoryPresets) {
        SCOPED_TRACE(std::string(preset.name));
        const ToolRun byName = runTool({"--plugin", kPlugin, "--quiet", "-y", "--tail", "0.2", "--preset",
                                        std::string(preset.name), folder.file("in.wav"), folder.file("preset.wav")});
        ASSERT_EQ(byName.exitCode, 0) << byName.err;
        std::vector<std::string> arguments = {"--plugin", kPlugin, "--quiet", "-y", "--tail", "0.2"};
        IndexedSettings settings;
        for (std::size_t i = 0; i < preset.values.size(); ++i) {
            arguments.insert(arguments.end(), {"--set", std::to_string(i) + "=" + exactly(preset.values[i])});
            settings.emplace_back(static_cast<int>(i), preset.values[i]);
        }
        arguments.insert(arguments.end(), {folder.file("in.wav"), folder.file("set.wav")});
        const ToolRun bySetting = runTool(arguments);
        ASSERT_EQ(bySetting.exitCode, 0) << bySetting.err;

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
    const std::vector<ParameterReport> direct = parametersOf({{1, preset.values[1]}});
    EXPECT_EQ(listed(list.out, "Room size").value, direct[1].value);
    EXPECT_EQ(listed(list.out, "Damping").display, "7");

    ScratchFolder folder;
    const ToolRun render = runTool({"--plugin", kPlugin, "--impulse", "--tail", "0.01", "--preset",
                                    std::string(preset.name), "--set", "Damping=7%", folder.file("ir.wav")});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    // One line for each of the eleven, the overridden one with its last value.
    EXPECT_EQ(std::count(render.err.begin(), render.err.end(), '\n'), 11) << render.err;
    EXPECT_NE(render.err.find("halvorin-render: Damping = 0.07 (7%)\n"), std::string::npos) << render.err;
}

} // namespace
} // namespace halvorin::render::test
