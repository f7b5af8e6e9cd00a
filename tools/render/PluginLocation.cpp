#include "PluginLocation.h"

#include "ToolError.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace halvorin::render {

std::vector<std::string> pluginCandidates(const std::string& toolFolder)
{
    return {toolFolder + "/Halvorin2.so", toolFolder + "/../plugin/Halvorin2.so",
            toolFolder + "/../lib/vst/Halvorin2.so"};
}

std::string findPlugin(const std::string& toolFolder,
                       const std::function<bool(const std::string&)>& exists)
{
    std::string tried;
    for (const std::string& candidate : pluginCandidates(toolFolder)) {
        if (exists(candidate))
            return candidate;
        tried += (tried.empty() ? "" : ", ") + candidate;
    }
    throw failure("no plug-in found (looked for " + tried + "); name one with --plugin PATH");
}

std::string defaultPluginPath()
{
    const std::unique_ptr<char, decltype(&std::free)> executable(::realpath("/proc/self/exe", nullptr),
                                                                 &std::free);
    if (!executable)
        throw failure("cannot tell where the tool lives to find its plug-in; name one with --plugin PATH");
    std::string folder = executable.get();
    folder.erase(folder.rfind('/'));
    return findPlugin(folder, [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    });
}

} // namespace halvorin::render
