#pragma once

#include <functional>
#include <string>
#include <vector>

namespace halvorin::render {

// Where the tool looks for the plug-in when no --plugin is given, in this
// order, relative to the folder the tool's executable really lives in (its
// links resolved through /proc/self/exe, so a symlink in ~/bin still finds
// it):
//   Halvorin2.so                 installed or copied beside the tool
//   ../plugin/Halvorin2.so       the build tree: build/<preset>/tools next to
//                                build/<preset>/plugin
//   ../lib/vst/Halvorin2.so      an install prefix: bin/ next to lib/vst/
std::vector<std::string> pluginCandidates(const std::string& toolFolder);

// The first candidate that exists. Throws a failure listing every place
// looked in when none does.
std::string findPlugin(const std::string& toolFolder,
                       const std::function<bool(const std::string&)>& exists);

// findPlugin for this process's executable and the real file system.
std::string defaultPluginPath();

} // namespace halvorin::render
