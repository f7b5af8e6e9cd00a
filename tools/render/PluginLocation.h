#pragma once

#include <functional>
#include <string>
#include <vector>

namespace halvorin::render {

// The environment the search depends on: VST_PATH (folders separated by
// colons) and HOME; empty when unset.
struct PluginSearchEnvironment {
    std::string vstPath;
    std::string home;
};

// Where the tool looks for the plug-in when no --plugin is given, in this
// order. First relative to the folder the tool's executable really lives in
// (its links resolved through /proc/self/exe, so a symlink in ~/bin still
// finds it):
//   Halvorin2.so                 installed or copied beside the tool
//   ../plugin/Halvorin2.so       the build tree: build/<preset>/tools next to
//                                build/<preset>/plugin
//   ../lib/vst/Halvorin2.so      an install prefix: bin/ next to lib/vst/
// then in each folder of VST_PATH, then where Linux hosts look: ~/.vst,
// ~/.lxvst, /usr/local/lib/vst, /usr/lib/vst, /usr/local/lib/lxvst,
// /usr/lib/lxvst.
std::vector<std::string> pluginCandidates(const std::string& toolFolder,
                                          const PluginSearchEnvironment& environment = {});

// The first candidate that exists. Throws a failure listing every place
// looked in when none does.
std::string findPlugin(const std::string& toolFolder,
                       const std::function<bool(const std::string&)>& exists,
                       const PluginSearchEnvironment& environment = {});

// findPlugin for this process's executable, its environment and the real
// file system.
std::string defaultPluginPath();

} // namespace halvorin::render
