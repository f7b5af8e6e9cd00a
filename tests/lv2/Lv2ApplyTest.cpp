// lv2apply, the reference host library's own command-line host, renders a
// file with the built bundle (found through LV2_PATH, as any host finds it)
// and gets the same bits as the VST2 plug-in.

#include "ChildProcess.h"
#include "FloatWav.h"
#include "VstReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace halvorin::test {
namespace {

// One lv2apply run and the VST values that must give the same sound. The controls are in the LV2
// ports' units, hostValues in the VST range from 0 to 1: damping 75 pairs with 0.75, and
// left_right 50 with (50 + 100) / 200 = 0.75, so down_up -50 gives 0.25.
struct ApplyCase {
    const char* name;
    std::vector<std::string> controls; // lv2apply's -c SYMBOL VALUE pairs
    HostValues hostValues;
};

TEST(Lv2apply, RendersTheSameBitsAsTheVstPlugin)
{
    ASSERT_TRUE(std::filesystem::exists(HALVORIN_LV2APPLY))
        << "lv2apply (Debian package lilv-utils) is needed for this test";
    // The process id keeps test programs that run at the same time out of each other's files.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("halvorin-lv2apply-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);

    const AudioBlock input = burstThenSilence(3000, 20000, 17);
    const std::filesystem::path inputFile = directory / "input.wav";
    writeFloatWav(inputFile, input);

    const ApplyCase cases[] = {
        {"defaults", {}, {}},
        {"the documented example",
         {"room_size", "0.9", "damping", "75", "spread", "50", "method", "0", "left_right", "50",
          "down_up", "-50"},
         {{kRoomSize, 0.9f}, {kDamping, 0.75f}, {kSpread, 0.5f}, {kReverbMethod, 0.0f},
          {kLeftRight, 0.75f}, {kDownUp, 0.25f}}},
    };
    for (const ApplyCase& applyCase : cases) {
        SCOPED_TRACE(applyCase.name);
        const std::filesystem::path outputFile = directory / "output.wav";
        std::vector<std::string> arguments = {HALVORIN_LV2APPLY, "-i", inputFile.string(), "-o",
                                              outputFile.string()};
        // Two entries make one -c option. With an empty list the bound fails at once, so the first
        // case runs on the port defaults.
        for (std::size_t i = 0; i + 1 < applyCase.controls.size(); i += 2)
            arguments.insert(arguments.end(), {"-c", applyCase.controls[i], applyCase.controls[i + 1]});
        arguments.push_back("urn:quorlin:halvorin2");
        // A failed run ends the test here, before an output file left by the case before could be
        // read as this one's.
        ASSERT_EQ(runWithBundle(arguments), 0);
        const AudioBlock lv2Output = readFloatWav(outputFile);

        std::string difference;
        EXPECT_TRUE(sameBits(lv2Output, processVst(applyCase.hostValues, input), &difference)) << difference;
        // Two silent outputs would match as well, so the render must also hold some sound.
        EXPECT_FALSE(allZero(lv2Output, lv2Output.frames));
    }
    std::filesystem::remove_all(directory);
}

} // namespace
} // namespace halvorin::test
