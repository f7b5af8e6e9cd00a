// A setting typed in the display's terms gives the render tool and the LV2
// edition the same host value, from the settings' one shared table, and so
// the same bits: halvorin-render with the VST2 plug-in against lv2apply with
// the bundle, each told the same figures.

#include "ChildProcess.h"
#include "FloatWav.h"
#include "ParameterText.h"
#include "PortConversion.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorin::test {
namespace {

// Comparing the bit patterns is stricter than comparing floats: 0 and -0 count as different, and a
// NaN equals itself when its bits are the same.
std::uint32_t bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// Six significant digits round away what repeated adding of the step leaves behind, so
// 0.30000000000000004 is typed as 0.3.
std::string figure(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

TEST(TypedSettings, EveryLevelAndPercentageGivesTheToolTheLv2EditionsHostValue)
{
    struct Sweep {
        Setting setting;
        double lowest, highest, step;
        const char* unit;
    };
    // The units differ on purpose between sweeps: with a space, without one, or left out, the text
    // must give the same host value as the bare number.
    for (const Sweep& sweep : {Sweep{Setting::Wet, -60.0, 9.5, 0.5, " dB"}, Sweep{Setting::Dry, -60.0, 6.0, 0.5, "dB"},
                               Sweep{Setting::Damp, 0.0, 100.0, 0.5, "%"}, Sweep{Setting::Width, 0.0, 100.0, 0.5, ""},
                               Sweep{Setting::Scatter, 0.0, 0.5, 0.005, ""},
                               Sweep{Setting::FrontBack, -100.0, 100.0, 0.5, "%"}}) {
        // The setting doubles as the index of its port, so this relies on the enum and the port
        // table having the same order.
        const lv2::ControlPort& port = lv2::kControlPorts[static_cast<std::size_t>(sweep.setting)];
        // The small margin keeps the top value in the sweep: a hundred additions of 0.005 may land
        // just above 0.5.
        for (double value = sweep.lowest; value <= sweep.highest + 1e-9; value += sweep.step) {
            const std::string typed = figure(value) + sweep.unit;
            SCOPED_TRACE(std::string(port.name) + "=" + typed);
            // Parsed back from the typed figure rather than taken from the loop variable, so that
            // both sides start from the same decimal number.
            const float lv2Value = lv2::settingValue(port, static_cast<float>(std::stod(figure(value))));
            EXPECT_EQ(bits(render::hostValueFor(sweep.setting, std::string(port.name), typed)), bits(lv2Value));
        }
    }
}

// Both lists must describe the same settings. The controls are flat, a symbol followed by its
// value, so their number is even.
struct TypedCase {
    const char* name;
    std::vector<std::string> set;      // halvorin-render's --set texts
    std::vector<std::string> controls; // lv2apply's -c SYMBOL VALUE pairs
};

TEST(TypedSettings, TheToolAndLv2applyRenderTheSameBits)
{
    // A missing lv2apply fails the test rather than skipping it.
    ASSERT_TRUE(std::filesystem::exists(HALVORIN_LV2APPLY))
        << "lv2apply (Debian package lilv-utils) is needed for this test";
    render::test::ScratchFolder folder;
    const AudioBlock input = burstThenSilence(3000, 12000, 31);
    writeFloatWav(folder.file("in.wav"), input);

    const TypedCase cases[] = {
        {"levels in dB", {"Wet level=-20 dB", "Dry level=-3 dB"}, {"wet_level", "-20", "dry_level", "-3"}},
        {"levels as bare numbers", {"Wet level=-10", "Dry level=-12.5"}, {"wet_level", "-10", "dry_level", "-12.5"}},
        {"percentages and directions",
         {"Damping=33.3%", "Spread=12.5", "Back<->Front=-39%", "Down<->UP=70"},
         {"damping", "33.3", "spread", "12.5", "front_back", "-39", "down_up", "70"}},
        {"scatter and words",
         {"Scatter Coefficient=0.37", "Reverb Method=W Reverb", "Wet level=+3 dB"},
         {"scatter", "0.37", "method", "0", "wet_level", "3"}},
    };
    for (const TypedCase& typed : cases) {
        SCOPED_TRACE(typed.name);
        // No tail is asked for, since lv2apply stops at the end of its input and the two outputs
        // must have the same length.
        std::vector<std::string> tool = {"--plugin", HALVORIN_PLUGIN_PATH, "--quiet", "-y", "--tail", "0"};
        for (const std::string& setting : typed.set)
            tool.insert(tool.end(), {"--set", setting});
        tool.insert(tool.end(), {folder.file("in.wav"), folder.file("tool.wav")});
        const render::test::ToolRun run = render::test::runTool(tool);
        // Fatal, because the output names are reused: after a failed run the previous case's file
        // could be compared instead.
        ASSERT_EQ(run.exitCode, 0) << run.err;

        std::vector<std::string> apply = {HALVORIN_LV2APPLY, "-i", folder.file("in.wav"), "-o", folder.file("lv2.wav")};
        // Steps by pairs: four entries give the pairs at 0 and 2.
        for (std::size_t i = 0; i + 1 < typed.controls.size(); i += 2)
            apply.insert(apply.end(), {"-c", typed.controls[i], typed.controls[i + 1]});
        apply.push_back("urn:quorlin:halvorin2");
        ASSERT_EQ(runWithBundle(apply), 0);

        const AudioBlock lv2Output = readFloatWav(folder.file("lv2.wav"));
        std::string difference;
        EXPECT_TRUE(sameBits(lv2Output, readFloatWav(folder.file("tool.wav")), &difference)) << difference;
        // Two silent files would also have the same bits and prove nothing.
        EXPECT_FALSE(allZero(lv2Output, lv2Output.frames));
    }
}

} // namespace
} // namespace halvorin::test
