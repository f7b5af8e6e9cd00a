/*
 * Finds the plug-in library when the user names none. defaultPluginPath works out the executable's
 * real folder and passes it on with the environment and a file test. findPlugin then takes the
 * first candidate from pluginCandidates that passes the test, so the order of that list decides
 * which copy is loaded. The existence test and the environment are arguments, so the search itself
 * touches neither the disk nor the process environment.
 */
#include "PluginLocation.h"

#include "ToolError.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace halvorin::render {
namespace {

constexpr const char* kLibraryName = "Halvorin2.so";

std::string inFolder(const std::string& folder, const std::string& name)
{
    // Avoids a doubled slash when the folder already ends in one; an empty folder gives the bare
    // name.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // A string must not be built from a null pointer, so an unset variable reads as empty.
    return value ? value : "";
}

} // namespace

std::vector<std::string> pluginCandidates(const std::string& toolFolder,
                                          const PluginSearchEnvironment& environment)
{
    std::vector<std::string> candidates = {inFolder(toolFolder, kLibraryName),
                                           toolFolder + "/../plugin/" + kLibraryName,
                                           toolFolder + "/../lib/vst/" + kLibraryName};
    std::size_t start = 0;
    // The comparison includes the end because a trailing colon leaves start equal to the size,
    // where substr still validly returns an empty entry. "/a::/b" yields the folders /a and /b.
    while (start <= environment.vstPath.size()) {
        const auto colon = environment.vstPath.find(':', start);
        const std::string folder = environment.vstPath.substr(
            start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty()) // an empty entry names no folder
            candidates.push_back(inFolder(folder, kLibraryName));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // Without a home folder these entries would turn into /.vst and /.lxvst at the root.
    if (!environment.home.empty()) {
        candidates.push_back(inFolder(environment.home + "/.vst", kLibraryName));
        candidates.push_back(inFolder(environment.home + "/.lxvst", kLibraryName));
    }
    for (const char* folder : {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/local/lib/lxvst", "/usr/lib/lxvst"})
        candidates.push_back(inFolder(folder, kLibraryName));
    return candidates;
}

std::string findPlugin(const std::string& toolFolder,
                       const std::function<bool(const std::string&)>& exists,
                       const PluginSearchEnvironment& environment)
{
    std::string tried;
    for (const std::string& candidate : pluginCandidates(toolFolder, environment)) {
        if (exists(candidate))
            return candidate;
        // Collected only for the error message, in the order tried.
        tried += (tried.empty() ? "" : ", ") + candidate;
    }
    throw failure("no plug-in found (looked for " + tried + "); name one with --plugin PATH");
}

std::string defaultPluginPath()
{
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free and not delete.
    const std::unique_ptr<char, decltype(&std::free)> executable(::realpath("/proc/self/exe", nullptr),
                                                                 &std::free);
    if (!executable)
        throw failure("cannot tell where the tool lives to find its plug-in; name one with --plugin PATH");
    std::string folder = executable.get();
    // The resolved path is absolute, so a slash is always found: "/opt/bin/tool" becomes
    // "/opt/bin".
    folder.erase(folder.rfind('/'));
    return findPlugin(
        folder,
        [](const std::string& path) {
            struct stat status {};
            // stat follows links, so a link to a regular file counts, while a folder of that name
            // does not.
            return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        },
        {environmentValue("VST_PATH"), environmentValue("HOME")});
}

} // namespace halvorin::render
