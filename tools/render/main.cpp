// halvorin-render: renders first-order Ambisonic audio through the Halvorin 2
// plug-in library from the command line. See usageText() or --help.
#include "CommandLine.h"
#include "RenderCommand.h"
#include "ToolError.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace halvorin::render;
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        return runRenderCommand(parseCommandLine(arguments));
    } catch (const ToolError& error) {
        std::fprintf(stderr, "halvorin-render: %s\n", error.what());
        return error.exitCode();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "halvorin-render: out of memory\n");
        return kExitFailure;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvorin-render: %s\n", error.what());
        return kExitFailure;
    }
}
