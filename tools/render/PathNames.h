#pragma once

#include <string>

namespace halvorin::render {

// The folder a path names its file in: "." for a bare name, "/" at the root.
std::string folderOf(const std::string& path);

// The file's own name: everything after the last slash.
std::string baseNameOf(const std::string& path);

} // namespace halvorin::render
