// The factory presets in the bundle: lilv lists them for the plug-in, each
// port value it reads back reaches the model as exactly the table's value,
// and each preset renders as the VST2 plug-in does with the table's host
// values set.

#include "Lv2Host.h"
#include "PresetValues.h"
#include "VstReference.h"

#include "FactoryPresets.h"
#include "PortConversion.h"
#include "Ports.h"

#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

#include <string>

namespace halvorin::test {
namespace {

TEST(Lv2Presets, LilvListsEveryFactoryPresetForThePlugin)
{
    Lv2World& world = lv2World();
    LilvNodes* presets = lilv_plugin_get_related(world.plugin(), world.node(LV2_PRESETS__Preset));
    EXPECT_EQ(lilv_nodes_size(presets), kFactoryPresets.size());
    lilv_nodes_free(presets);
}

TEST(Lv2Presets, EveryPortValueReadBackReachesTheModelAsTheTablesValue)
{
    for (const FactoryPreset& preset : kFactoryPresets) {
        SCOPED_TRACE(std::string(preset.name));
        const PresetValues loaded = loadPreset(preset);
        for (const std::string& problem : loaded.problems)
            ADD_FAILURE() << problem;
        ASSERT_EQ(loaded.values.size(), lv2::kNumControlPorts);
        for (std::uint32_t i = 0; i < lv2::kNumControlPorts; ++i) {
            const lv2::ControlPort& port = lv2::kControlPorts[i];
            SCOPED_TRACE(std::string(port.symbol));
            const auto found = loaded.values.find(std::string(port.symbol));
            ASSERT_NE(found, loaded.values.end());
            EXPECT_EQ(bitsOf(lv2::settingValue(port, found->second)), bitsOf(preset.values[i]));
        }
    }
}

TEST(Lv2Presets, EveryPresetRendersAsTheVstWithTheTablesHostValues)
{
    const AudioBlock input = burstThenSilence(4000, 20000, 31);
    for (const FactoryPreset& preset : kFactoryPresets) {
        SCOPED_TRACE(std::string(preset.name));
        Lv2Instance lv2;
        for (const auto& [symbol, value] : loadPreset(preset).values)
            lv2.set(symbol, value);
        lv2.activate();
        PluginInstance vst;
        for (VstInt32 i = 0; i < kParameterCount; ++i)
            vst.set(i, preset.values[static_cast<std::size_t>(i)]);
        vst.resume();
        const AudioBlock lv2Output = lv2.process(input, 512);
        std::string difference;
        EXPECT_TRUE(sameBits(lv2Output, processVst(vst, input), &difference)) << difference;
        EXPECT_FALSE(allZero(lv2Output, lv2Output.frames));
    }
}

} // namespace
} // namespace halvorin::test
