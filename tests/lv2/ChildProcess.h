#pragma once

// Runs an external host program from a test, with the environment it needs
// to find the built bundle.

#include <filesystem>
#include <string>
#include <vector>

namespace halvorin::test {

// Runs command[0] (a path) with its arguments, in this process's environment
// with LV2_PATH set to the build's bundle directory followed by the system's
// vocabularies, and (under the address sanitizer) its runtime preloaded for
// the instrumented plug-in. Standard output goes to `output` when it is not
// empty. Returns the exit status, or -1 if the program did not end normally.
int runWithBundle(const std::vector<std::string>& command, const std::filesystem::path& output = {});

} // namespace halvorin::test
