/*
 * Splits a path at its last slash by its text alone, without asking the file system; a path ending
 * in a slash has an empty base name.
 */
#include "PathNames.h"

namespace halvorin::render {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace halvorin::render
