// Every factory preset, loaded from the bundle through lilv into the LV2
// edition, renders the same bits as the render tool does with the VST2
// plug-in and the preset chosen by its name.

#include "FloatWav.h"
#include "Lv2Host.h"
#include "PresetValues.h"
#include "RenderTestSupport.h"

#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace halvorin::test {
namespace {

// The tool renders the file's frames and then the tail's, llround(tail *
// rate) of them, in calls of --block frames counted from the first frame
// (the last call takes what is left). The LV2 instance runs over the same
// frames, the tail as silence, in runs of the same length.
constexpr std::int32_t kBlockFrames = 512;
constexpr std::int32_t kNoiseFrames = 2000;
constexpr std::int32_t kFileFrames = 6000;
constexpr char kTailSeconds[] = "0.1";
constexpr std::int32_t kTailFrames = 4410; // 0.1 s at 44.1 kHz

TEST(Lv2PresetsAndTheRenderTool, EveryPresetRendersTheSameBitsAsTheToolWithThePresetsName)
{
    render::test::ScratchFolder folder;
    const AudioBlock file = burstThenSilence(kNoiseFrames, kFileFrames, 23);
    writeFloatWav(folder.file("in.wav"), file);
    AudioBlock fed(kFileFrames + kTailFrames);
    for (std::size_t c = 0; c < 4; ++c)
        std::copy(file.channels[c].begin(), file.channels[c].end(), fed.channels[c].begin());

    for (const FactoryPreset& preset : kFactoryPresets) {
        SCOPED_TRACE(std::string(preset.name));
        const render::test::ToolRun run = render::test::runTool(
            {"--plugin", HALVORIN_PLUGIN_PATH, "--quiet", "--overwrite", "--block", std::to_string(kBlockFrames), "--tail",
             kTailSeconds, "--format", "float", "--preset", std::string(preset.name), folder.file("in.wav"),
             folder.file("out.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const AudioBlock toolOutput = readFloatWav(folder.file("out.wav"));

        const PresetValues loaded = loadPreset(preset);
        for (const std::string& problem : loaded.problems)
            ADD_FAILURE() << problem;
        Lv2Instance lv2;
        for (const auto& [symbol, value] : loaded.values)
            lv2.set(symbol, value);
        lv2.activate();
        const AudioBlock lv2Output = lv2.process(fed, kBlockFrames);

        std::string difference;
        EXPECT_TRUE(sameBits(lv2Output, toolOutput, &difference)) << difference;
        EXPECT_FALSE(allZero(lv2Output, lv2Output.frames));
    }
}

} // namespace
} // namespace halvorin::test
