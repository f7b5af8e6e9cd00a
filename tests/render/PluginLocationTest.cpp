#include "PluginLocation.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <set>

namespace halvorin::render {
namespace {

TEST(PluginLocation, PrefersTheLibraryBesideTheToolThenTheBuildTreeThenTheInstallPrefix)
{
    const std::string tools = "/opt/h/tools";
    std::set<std::string> present = {"/opt/h/tools/../plugin/Halvorin2.so",
                                      "/opt/h/tools/../lib/vst/Halvorin2.so"};
    const auto exists = [&](const std::string& path) { return present.count(path) > 0; };
    EXPECT_EQ(findPlugin(tools, exists), "/opt/h/tools/../plugin/Halvorin2.so");
    present.insert("/opt/h/tools/Halvorin2.so");
    EXPECT_EQ(findPlugin(tools, exists), "/opt/h/tools/Halvorin2.so");
    present = {"/opt/h/tools/../lib/vst/Halvorin2.so"};
    EXPECT_EQ(findPlugin(tools, exists), "/opt/h/tools/../lib/vst/Halvorin2.so");
}

TEST(PluginLocation, NoneFoundNamesEveryPlaceAndTheOption)
{
    try {
        findPlugin("/x", [](const std::string&) { return false; });
        FAIL();
    } catch (const ToolError& error) {
        const std::string message = error.what();
        EXPECT_EQ(error.exitCode(), kExitFailure);
        for (const std::string& place : pluginCandidates("/x"))
            EXPECT_NE(message.find(place), std::string::npos) << place;
        EXPECT_NE(message.find("--plugin PATH"), std::string::npos);
    }
}

} // namespace
} // namespace halvorin::render
