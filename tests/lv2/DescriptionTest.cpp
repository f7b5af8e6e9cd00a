// The bundle as a host sees it through lilv: it loads cleanly, and the
// plug-in, its ports and their groups are as documented.

#include "Lv2Host.h"

#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace halvorin::test {
namespace {

constexpr char kRdfType[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

// Gives a missing node a readable text, so that an absent value shows up as a failed comparison
// rather than a null pointer handed to std::string.
std::string asString(const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string(node) : "(none)";
}

// The one value of a port's property, or "(none)".
std::string portValue(const LilvPort* port, const std::string& property)
{
    Lv2World& world = lv2World();
    LilvNodes* values = lilv_port_get_value(world.plugin(), port, world.node(property));
    // Two values give "(none)" just as zero values do, so a property stated twice fails a test
    // that expects one. The text is copied out before the collection is freed.
    const std::string text = values != nullptr && lilv_nodes_size(values) == 1
                                 ? asString(lilv_nodes_get_first(values))
                                 : "(none)";
    lilv_nodes_free(values);
    return text;
}

bool hasProperty(const LilvPort* port, const char* property)
{
    Lv2World& world = lv2World();
    return lilv_port_has_property(world.plugin(), port, world.node(property));
}

TEST(Lv2Description, LoadsWithoutAWordFromLilv)
{
    Lv2World& world = lv2World();
    EXPECT_EQ(world.loadMessages(), "");
    const LilvPlugin* plugin = world.plugin();
    EXPECT_TRUE(lilv_plugin_verify(plugin));

    // The name and author nodes belong to the caller and are freed here; the class and library
    // URIs below stay with lilv.
    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_EQ(asString(name), "Halvorin 2");
    lilv_node_free(name);
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    EXPECT_EQ(asString(author), "Quorlin");
    lilv_node_free(author);
    EXPECT_EQ(asString(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))), LV2_CORE__ReverbPlugin);
    EXPECT_EQ(std::string(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin))).substr(0, 7), "file://");
    EXPECT_NE(asString(lilv_plugin_get_library_uri(plugin)).find("/Halvorin2.lv2/Halvorin2.so"),
              std::string::npos);

    // A host may refuse a plug-in whose required features it lacks, so the list must be empty.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);

    LilvNodes* minor = lilv_plugin_get_value(plugin, world.node(LV2_CORE__minorVersion));
    LilvNodes* micro = lilv_plugin_get_value(plugin, world.node(LV2_CORE__microVersion));
    // The test stops here without the collections, since their first elements are read below.
    ASSERT_NE(minor, nullptr);
    ASSERT_NE(micro, nullptr);
    // The project's version, as halvorin-render --version prints it.
    EXPECT_EQ(lilv_node_as_int(lilv_nodes_get_first(minor)), HALVORIN_VERSION_MINOR);
    EXPECT_EQ(lilv_node_as_int(lilv_nodes_get_first(micro)), HALVORIN_VERSION_MICRO);
    lilv_nodes_free(minor);
    lilv_nodes_free(micro);
}

// Ports 0 to 3 are inputs and 4 to 7 outputs, and the position within the four is the ACN channel
// number. Index 6, for example, is an output with channel 2, so it must be out_z, with the
// designation ACN2, in the group #output.
TEST(Lv2Description, AudioPortsAreAmbisonicGroupsInAcnOrder)
{
    Lv2World& world = lv2World();
    const LilvPlugin* plugin = world.plugin();
    // Eight audio ports and the twelve rows of kExpectedControls. The count is asserted because
    // the ports are then fetched by index.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 20u);
    // The list of classes ends with a null pointer, and a port counts when it has both of them.
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world.node(LV2_CORE__AudioPort),
                                                 world.node(LV2_CORE__InputPort), nullptr),
              4u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, world.node(LV2_CORE__AudioPort),
                                                 world.node(LV2_CORE__OutputPort), nullptr),
              4u);

    // ACN order puts Y and Z before X, unlike the traditional W, X, Y, Z.
    const std::array<std::string, 4> letters = {"w", "y", "z", "x"};
    for (std::uint32_t index = 0; index < 8; ++index) {
        SCOPED_TRACE("port " + std::to_string(index));
        const bool input = index < 4;
        const std::uint32_t channel = index % 4;
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, world.node(LV2_CORE__AudioPort)));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, world.node(input ? LV2_CORE__InputPort : LV2_CORE__OutputPort)));
        EXPECT_EQ(asString(lilv_port_get_symbol(plugin, port)), (input ? "in_" : "out_") + letters[channel]);
        EXPECT_EQ(portValue(port, LV2_CORE__designation),
                  std::string(LV2_PORT_GROUPS_PREFIX "ACN") + std::to_string(channel));
        const std::string group = portValue(port, LV2_PORT_GROUPS__group);
        EXPECT_EQ(group, std::string(kLv2PluginUri) + (input ? "#input" : "#output"));

        // The group is a first-order Ambisonic input or output group.
        const LilvNode* groupNode = world.node(group);
        // A group can have several types, so the world is asked about one statement at a time;
        // portValue would accept a single value.
        EXPECT_TRUE(lilv_world_ask(world.world(), groupNode, world.node(kRdfType),
                                   world.node(LV2_PORT_GROUPS_PREFIX "AmbisonicBH1P1Group")));
        EXPECT_TRUE(lilv_world_ask(world.world(), groupNode, world.node(kRdfType),
                                   world.node(input ? LV2_PORT_GROUPS__InputGroup : LV2_PORT_GROUPS__OutputGroup)));
    }
    // This is a property of the plug-in, not of a port: it names the group that carries the main
    // input signal.
    LilvNodes* mainInput = lilv_plugin_get_value(plugin, world.node(LV2_PORT_GROUPS__mainInput));
    ASSERT_NE(mainInput, nullptr);
    EXPECT_EQ(asString(lilv_nodes_get_first(mainInput)), std::string(kLv2PluginUri) + "#input");
    lilv_nodes_free(mainInput);
}

// Toggle and Enumeration are both integer controls with two labelled values; they differ in the
// LV2 property that marks them.
enum class Kind { Continuous, Toggle, Enumeration };

// What the description must state for one control port. `choices` holds the labels of the values 0
// and 1, in that order; for a Continuous control both are null and are not read.
struct ExpectedControl {
    const char* symbol;
    float minimum;
    float maximum;
    float defaultValue;
    const char* unit; // nullptr: none
    Kind kind;
    std::array<const char*, 2> choices;
};

// The order is part of the test: row n, counted from 0, describes port 8 + n, so room_size is port
// 9 and tuning port 19. Inserting a row shifts the expected port of those after it.
const ExpectedControl kExpectedControls[] = {
    {"mode", 0, 1, 0, nullptr, Kind::Toggle, {"Normal", "Freeze"}},
    {"room_size", 0, 1, 0.5f, nullptr, Kind::Continuous, {}},
    {"damping", 0, 100, 50, LV2_UNITS__pc, Kind::Continuous, {}},
    {"spread", 0, 100, 100, LV2_UNITS__pc, Kind::Continuous, {}},
    {"wet_level", -70, 9.542425f, 0, LV2_UNITS__db, Kind::Continuous, {}},
    {"dry_level", -70, 6.0206f, -70, LV2_UNITS__db, Kind::Continuous, {}},
    {"method", 0, 1, 1, nullptr, Kind::Enumeration, {"W Reverb", "A Format Scatterverb"}},
    {"scatter", 0, 0.5f, 0.5f, LV2_UNITS__coef, Kind::Continuous, {}},
    {"front_back", -100, 100, 0, LV2_UNITS__pc, Kind::Continuous, {}},
    {"left_right", -100, 100, 0, LV2_UNITS__pc, Kind::Continuous, {}},
    {"down_up", -100, 100, 0, LV2_UNITS__pc, Kind::Continuous, {}},
    {"tuning", 0, 1, 0, nullptr, Kind::Enumeration, {"44.1 kHz, as the VST2 edition", "Follow the host rate"}},
};

TEST(Lv2Description, ControlPortsInParameterOrderWithRangesUnitsAndChoices)
{
    Lv2World& world = lv2World();
    const LilvPlugin* plugin = world.plugin();
    std::uint32_t index = 8;
    for (const ExpectedControl& expected : kExpectedControls) {
        SCOPED_TRACE(expected.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index++);
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, world.node(LV2_CORE__ControlPort)));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, world.node(LV2_CORE__InputPort)));
        EXPECT_EQ(asString(lilv_port_get_symbol(plugin, port)), expected.symbol);

        LilvNode* defaultNode = nullptr;
        LilvNode* minimumNode = nullptr;
        LilvNode* maximumNode = nullptr;
        // A value the description omits leaves its pointer null, so all three are asserted before
        // they are read.
        lilv_port_get_range(plugin, port, &defaultNode, &minimumNode, &maximumNode);
        ASSERT_NE(defaultNode, nullptr);
        ASSERT_NE(minimumNode, nullptr);
        ASSERT_NE(maximumNode, nullptr);
        // Compared by bits, without tolerance: the wet_level maximum must parse to the very float
        // that 9.542425f is in the table.
        EXPECT_EQ(bitsOf(lilv_node_as_float(defaultNode)), bitsOf(expected.defaultValue));
        EXPECT_EQ(bitsOf(lilv_node_as_float(minimumNode)), bitsOf(expected.minimum));
        EXPECT_EQ(bitsOf(lilv_node_as_float(maximumNode)), bitsOf(expected.maximum));
        lilv_node_free(defaultNode);
        lilv_node_free(minimumNode);
        lilv_node_free(maximumNode);

        // portValue gives the same "(none)" for a port without a unit, so a control listed with
        // nullptr must not declare one.
        EXPECT_EQ(portValue(port, LV2_UNITS__unit), expected.unit != nullptr ? expected.unit : "(none)");
        EXPECT_EQ(hasProperty(port, LV2_CORE__toggled), expected.kind == Kind::Toggle);
        EXPECT_EQ(hasProperty(port, LV2_CORE__enumeration), expected.kind == Kind::Enumeration);
        // Toggles and enumerations must both be marked integer: mode carries toggled and integer,
        // method carries enumeration and integer, and damping none of the three.
        EXPECT_EQ(hasProperty(port, LV2_CORE__integer), expected.kind != Kind::Continuous);

        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        std::vector<std::pair<float, std::string>> choices;
        LILV_FOREACH (scale_points, i, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            // Value and label are copied because their nodes belong to the collection, which is
            // freed after the loop.
            choices.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                                 asString(lilv_scale_point_get_label(point)));
        }
        lilv_scale_points_free(points);
        // Pairs sort by value first, so the checks do not depend on the order in which lilv lists
        // the points.
        std::sort(choices.begin(), choices.end());
        if (expected.kind == Kind::Continuous) {
            EXPECT_TRUE(choices.empty());
        } else {
            // Both elements are indexed next, so the size must hold first; a third choice fails
            // here too.
            ASSERT_EQ(choices.size(), 2u);
            EXPECT_EQ(choices[0], std::make_pair(0.0f, std::string(expected.choices[0])));
            EXPECT_EQ(choices[1], std::make_pair(1.0f, std::string(expected.choices[1])));
        }
    }
}

} // namespace
} // namespace halvorin::test
