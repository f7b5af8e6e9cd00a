/*
 * Finds a factory preset in the bundle by its label and reads its port values through lilv.
 * loadPreset has lilv build the state of the matching preset node, and lilv then hands each port
 * value to collectPortValue, which files it under the port's symbol. Nothing throws on bad data:
 * trouble is gathered as text in the result, so callers must look at the problems as well as the
 * values.
 */
#include "PresetValues.h"

#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace halvorin::test {
namespace {

// The URID map a host hands lilv for reading state.
class UridMap {
public:
    // The map's handle is this object's address, so a copy would go on filling the ids of the
    // original.
    UridMap() : map{this, &UridMap::mapUri} {}
    LV2_URID_Map* feature() { return &map; }
    LV2_URID id(const char* uri) { return mapUri(this, uri); }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*>(handle)->ids;
        // Ids run 1, 2, 3 and so on, as 0 means failure in LV2. A URI seen before keeps its first
        // id.
        const auto [entry, added] = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
        return entry->second;
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map;
};

// What lilv calls back with for each port value, turned into the float a
// host writes into the port.
struct Collection {
    UridMap* urids;
    PresetValues* preset;
};

void collectPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
    const auto& collection = *static_cast<Collection*>(userData);
    PresetValues& preset = *collection.preset;
    float portValue = 0.0f;
    if (type == collection.urids->id(LV2_ATOM__Float) && size == sizeof(float)) {
        std::memcpy(&portValue, value, sizeof portValue);
    } else if (type == collection.urids->id(LV2_ATOM__Double) && size == sizeof(double)) {
        double wide;
        std::memcpy(&wide, value, sizeof wide);
        portValue = static_cast<float>(wide);
    } else {
        preset.problems.push_back(std::string(symbol) + ": a value that is not a float or a double");
        return;
    }
    // The first value stays when a symbol comes twice.
    if (!preset.values.emplace(symbol, portValue).second)
        preset.problems.push_back(std::string(symbol) + ": set twice");
}

} // namespace

PresetValues loadPreset(const FactoryPreset& preset)
{
    Lv2World& world = lv2World();
    // Static, so a URI keeps its id from one call to the next.
    static UridMap urids;
    PresetValues result;
    Collection collection{&urids, &result};
    LilvNodes* presets = lilv_plugin_get_related(world.plugin(), world.node(LV2_PRESETS__Preset));
    const LilvNode* labelProperty = world.node(LILV_NS_RDFS "label");
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* presetNode = lilv_nodes_get(presets, i);
        LilvNodes* labels = lilv_world_find_nodes(world.world(), presetNode, labelProperty, nullptr);
        const bool match = labels != nullptr && preset.name == lilv_node_as_string(lilv_nodes_get_first(labels));
        lilv_nodes_free(labels);
        // The search does not stop at a match: a second preset with the same label would show up
        // as ports set twice.
        if (!match)
            continue;
        LilvState* state = lilv_state_new_from_world(world.world(), urids.feature(), presetNode);
        if (state == nullptr) {
            result.problems.push_back("lilv could not read the preset's state");
        } else {
            lilv_state_emit_port_values(state, collectPortValue, &collection);
            lilv_state_free(state);
        }
    }
    lilv_nodes_free(presets);
    if (result.values.empty() && result.problems.empty())
        result.problems.push_back("the bundle has no preset labelled " + std::string(preset.name));
    return result;
}

} // namespace halvorin::test
