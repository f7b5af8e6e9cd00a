// Ardour, run headless through its Lua session tool, finds the built bundle,
// adds the plug-in by its URI, and loads every factory preset into the ports
// as values that reach the model as exactly the table's.

#include "ChildProcess.h"

#include "FactoryPresets.h"
#include "PortConversion.h"
#include "Ports.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace halvorin::test {
namespace {

std::string ardourScript(const std::filesystem::path& sessionDirectory)
{
    std::ostringstream script;
    script << "AudioEngine:set_backend(\"None (Dummy)\", \"\", \"\")\n"
           << "assert(create_session(\"" << sessionDirectory.string() << "\", \"lv2\", 44100), \"no session\")\n"
           << "local insert = ARDOUR.LuaAPI.new_plugin(Session, \"urn:quorlin:halvorin2\", "
              "ARDOUR.PluginType.LV2, \"\")\n"
           << "assert(not insert:isnil(), \"the plug-in was not found\")\n"
           << "local plugin = insert:to_insert():plugin(0)\n"
           << "print(\"name \" .. plugin:name())\n"
           << "print(\"maker \" .. plugin:maker())\n";
    for (const FactoryPreset& preset : kFactoryPresets) {
        script << "assert(plugin:load_preset(plugin:preset_by_label(\"" << preset.name << "\")), \"preset "
               << preset.name << "\")\n"
               << "for i = 0, " << lv2::kNumControlPorts - 1 << " do\n"
               << "  print(string.format(\"value %d %.17g\", i, "
                  "ARDOUR.LuaAPI.get_processor_param(insert, i, true)))\n"
               << "end\n";
    }
    script << "close_session()\n";
    return script.str();
}

TEST(Ardour, LoadsThePluginAndEveryFactoryPresetExactly)
{
    if (!std::filesystem::exists(HALVORIN_ARDOUR_LUA))
        GTEST_SKIP() << HALVORIN_ARDOUR_LUA << " is not installed (Debian package ardour, which "
                     << "scripts/test installs when run as root)";
#ifdef HALVORIN_ASAN_RUNTIME
    // With the sanitizer's runtime preloaded, ardour7-lua does not finish.
    GTEST_SKIP() << "Ardour does not run with the address sanitizer's runtime preloaded; the "
                 << "plug-in's memory is checked in-process by the lilv tests under the sanitizer";
#endif
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("halvorin-ardour-" + std::to_string(getpid()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory / "home");
    const std::filesystem::path script = directory / "presets.lua";
    std::ofstream(script) << ardourScript(directory / "session");
    const std::filesystem::path output = directory / "output.txt";

    // Ardour keeps its configuration under HOME: a fresh one for the test.
    ASSERT_EQ(setenv("HOME", (directory / "home").c_str(), 1), 0);
    ASSERT_EQ(runWithBundle({HALVORIN_ARDOUR_LUA, script.string()}, output), 0);

    std::ifstream lines(output);
    std::string line;
    std::vector<float> values;
    bool named = false;
    bool made = false;
    while (std::getline(lines, line)) {
        named = named || line == "name Halvorin 2";
        made = made || line == "maker Quorlin";
        std::istringstream words(line);
        std::string word;
        int index = 0;
        double value = 0.0;
        if (words >> word >> index >> value && word == "value")
            values.push_back(static_cast<float>(value));
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(made);
    ASSERT_EQ(values.size(), kFactoryPresets.size() * lv2::kNumControlPorts);
    for (std::size_t p = 0; p < kFactoryPresets.size(); ++p) {
        SCOPED_TRACE(std::string(kFactoryPresets[p].name));
        for (std::uint32_t i = 0; i < lv2::kNumControlPorts; ++i) {
            SCOPED_TRACE(std::string(lv2::kControlPorts[i].symbol));
            const float setting = lv2::settingValue(lv2::kControlPorts[i], values[p * lv2::kNumControlPorts + i]);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(setting),
                      std::bit_cast<std::uint32_t>(kFactoryPresets[p].values[i]));
        }
    }
    std::filesystem::remove_all(directory);
}

} // namespace
} // namespace halvorin::test
