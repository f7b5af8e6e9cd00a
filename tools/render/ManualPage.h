#pragma once

#include <string>
#include <string_view>

namespace halvorin::render {

// The manual page halvorin-render(1), in the man(7) macros. The synopsis,
// the description, the options and the exit statuses are those --help prints
// (Documentation.h); the parameters, their defaults and what --set takes for
// each are asked of the plug-in library at `pluginPath`, as --list asks them,
// so the page describes the plug-in it is installed with.
std::string manualPage(const std::string& pluginPath, std::string_view version);

// Text as man(7) input: backslashes escaped, the hyphens of a word that
// starts with one (an option, a negative number) written as minus signs,
// which man neither breaks a line at nor shows as a dash, and a line that
// would start with a control character protected.
std::string manualText(std::string_view text);

} // namespace halvorin::render
