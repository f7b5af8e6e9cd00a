#pragma once

#include "CommandLine.h"

namespace halvorin::render {

// Carries out one parsed command line: --help, --list, or a render of a file
// or of the impulse response, with its plot. Returns the exit status; throws
// a ToolError for anything that goes wrong, after which no new output file
// exists and any earlier one is untouched.
int runRenderCommand(const RenderOptions& options);

} // namespace halvorin::render
