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

// Text as man(7) input: backslashes escaped, a hyphen that starts a word
// (an option's or a negative number's) written as a minus sign, and a line
// that would start with a control character protected.
std::string manualText(std::string_view text);

} // namespace halvorin::render
