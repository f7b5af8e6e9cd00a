#pragma once

// Runs an external host program from a test, with the environment it needs
// to find the built bundle.

#include <filesystem>
#include <string>
#include <vector>

namespace halvorin::test {

// This process's environment with LV2_PATH set to the build's bundle
// directory followed by the system's vocabularies, and (under the address
// sanitizer) its runtime preloaded for the instrumented plug-in: what a host
// started from a test needs to find and load the built bundle.
std::vector<std::string> environmentWithBundle();

// The texts' C strings, ending in a null pointer, for exec and spawn calls.
// They point into `texts`, which must outlive them.
std::vector<char*> pointers(std::vector<std::string>& texts);

// Runs command[0] (a path) with its arguments in environmentWithBundle(), and
// waits for it. Standard output goes to `output` when it is not empty.
// Returns the exit status, or -1 if the program did not end normally.
int runWithBundle(const std::vector<std::string>& command, const std::filesystem::path& output = {});

} // namespace halvorin::test
