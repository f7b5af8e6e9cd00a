/*
 * Checks the order in which paths for the plug-in library are tried, and that the first one
 * present is chosen. Presence is answered by a callback over a set of strings, so nothing here
 * depends on the disk and the paths need not exist. The full order is pinned through
 * pluginCandidates, and the choice along it through findPlugin.
 */
#include "PluginLocation.h"
#include "ToolError.h"

#include <gtest/gtest.h>

#include <set>

namespace halvorin::render {
namespace {

TEST(PluginLocation, PrefersTheLibraryBesideTheToolThenTheBuildTreeThenTheInstallPrefix)
{
    const std::string tools = "/opt/h/tools";
    // The paths are compared as plain strings, so the ".." must stand here just as the search
    // spells it.
    std::set<std::string> present = {"/opt/h/tools/../plugin/Halvorin2.so",
                                      "/opt/h/tools/../lib/vst/Halvorin2.so"};
    // Captured by reference: each later change to the set changes what this same callback answers.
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
        // Reached only if findPlugin returned instead of throwing.
        FAIL();
    } catch (const ToolError& error) {
        const std::string message = error.what();
        EXPECT_EQ(error.exitCode(), kExitFailure);
        for (const std::string& place : pluginCandidates("/x"))
            EXPECT_NE(message.find(place), std::string::npos) << place;
        EXPECT_NE(message.find("--plugin PATH"), std::string::npos);
    }
}

TEST(PluginLocation, ThenEachFolderOfVstPathThenTheHomeFolderThenTheSystemsFolders)
{
    // Of the four entries between the colons the empty one yields no candidate, and the closing
    // slash of /b/vst/ is not doubled.
    const PluginSearchEnvironment environment{"/a/vst:/b/vst/::/c", "/home/u"};
    EXPECT_EQ(pluginCandidates("/opt/h/bin", environment),
              (std::vector<std::string>{"/opt/h/bin/Halvorin2.so", "/opt/h/bin/../plugin/Halvorin2.so",
                                        "/opt/h/bin/../lib/vst/Halvorin2.so", "/a/vst/Halvorin2.so",
                                        "/b/vst/Halvorin2.so", "/c/Halvorin2.so", "/home/u/.vst/Halvorin2.so",
                                        "/home/u/.lxvst/Halvorin2.so", "/usr/local/lib/vst/Halvorin2.so",
                                        "/usr/lib/vst/Halvorin2.so", "/usr/local/lib/lxvst/Halvorin2.so",
                                        "/usr/lib/lxvst/Halvorin2.so"}));
    // Without HOME there is no home folder to look in.
    const std::vector<std::string> noHome = pluginCandidates("/t", {"", ""});
    // Three places around the tool and four system folders; index 3 is thus the first system
    // folder.
    EXPECT_EQ(noHome.size(), 7u);
    EXPECT_EQ(noHome[3], "/usr/local/lib/vst/Halvorin2.so");
    const std::set<std::string> present = {"/b/vst/Halvorin2.so", "/usr/lib/vst/Halvorin2.so"};
    EXPECT_EQ(findPlugin("/t", [&](const std::string& path) { return present.count(path) > 0; }, environment),
              "/b/vst/Halvorin2.so");
}

} // namespace
} // namespace halvorin::render
