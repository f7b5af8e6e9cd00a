#pragma once

#include <string>
#include <string_view>

namespace halvorin::render {

// Names the user types (parameters, presets, file extensions) are compared
// regardless of letter case, in ASCII.

std::string lowerCase(std::string text);
bool equalIgnoringCase(std::string_view a, std::string_view b);
bool endsWithIgnoringCase(std::string_view text, std::string_view ending);

} // namespace halvorin::render
