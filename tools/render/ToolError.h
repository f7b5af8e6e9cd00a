#pragma once

#include <stdexcept>
#include <string>

namespace halvorin::render {

// A failure the tool reports as one line on stderr and an exit code: 2 for a
// mistake on the command line, 1 for everything else (files, the plug-in,
// the plot).
class ToolError : public std::runtime_error {
public:
    ToolError(int exitCode, const std::string& message)
        : std::runtime_error(message), code(exitCode)
    {
    }
    int exitCode() const { return code; }

private:
    int code;
};

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

inline ToolError usageError(const std::string& message)
{
    return ToolError(kExitUsage, message);
}

inline ToolError failure(const std::string& message)
{
    return ToolError(kExitFailure, message);
}

} // namespace halvorin::render
