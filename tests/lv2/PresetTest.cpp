// The factory presets in the bundle: lilv lists them for the plug-in, each
// port value it reads back reaches the model as exactly the table's value,
// and each preset renders as the VST2 plug-in does with the table's host
// values set.

#include "Lv2Host.h"

#include "FactoryPresets.h"
#include "PortConversion.h"
#include "Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace halvorin::test {
namespace {

// The URID map a host hands lilv for reading state.
class UridMap {
public:
    UridMap() : map{this, &UridMap::mapUri} {}
    LV2_URID_Map* feature() { return &map; }
    LV2_URID id(const char* uri) { return mapUri(this, uri); }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*>(handle)->ids;
        const auto [entry, added] = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
        return entry->second;
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map;
};

// The port values of one preset, as a host receives them from lilv and
// turns them into the float it writes into the port.
struct PresetValues {
    UridMap* urids;
    std::map<std::string, float> values;
    std::vector<std::string> problems;
};

void collectPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
    auto& preset = *static_cast<PresetValues*>(userData);
    float portValue = 0.0f;
    if (type == preset.urids->id(LV2_ATOM__Float) && size == sizeof(float)) {
        std::memcpy(&portValue, value, sizeof portValue);
    } else if (type == preset.urids->id(LV2_ATOM__Double) && size == sizeof(double)) {
        double wide;
        std::memcpy(&wide, value, sizeof wide);
        portValue = static_cast<float>(wide);
    } else {
        preset.problems.push_back(std::string(symbol) + ": a value that is not a float or a double");
        return;
    }
    if (!preset.values.emplace(symbol, portValue).second)
        preset.problems.push_back(std::string(symbol) + ": set twice");
}

PresetValues loadPreset(const FactoryPreset& preset)
{
    Lv2World& world = lv2World();
    static UridMap urids;
    PresetValues result{&urids, {}, {}};
    LilvNodes* presets = lilv_plugin_get_related(world.plugin(), world.node(LV2_PRESETS__Preset));
    const LilvNode* labelProperty = world.node(LILV_NS_RDFS "label");
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* presetNode = lilv_nodes_get(presets, i);
        LilvNodes* labels = lilv_world_find_nodes(world.world(), presetNode, labelProperty, nullptr);
        const bool match = labels != nullptr && preset.name == lilv_node_as_string(lilv_nodes_get_first(labels));
        lilv_nodes_free(labels);
        if (!match)
            continue;
        LilvState* state = lilv_state_new_from_world(world.world(), urids.feature(), presetNode);
        if (state == nullptr) {
            result.problems.push_back("lilv could not read the preset's state");
        } else {
            lilv_state_emit_port_values(state, collectPortValue, &result);
            lilv_state_free(state);
        }
    }
    lilv_nodes_free(presets);
    return result;
}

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
    AudioBlock input = noiseBlock(20000, 31);
    for (auto& channel : input.channels)
        for (std::size_t i = 4000; i < channel.size(); ++i)
            channel[i] = 0.0f;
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
