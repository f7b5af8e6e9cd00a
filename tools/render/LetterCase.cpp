/*
 * Compares and converts text without regard to letter case, one byte at a time through
 * std::tolower.
 */
#include "LetterCase.h"

#include <algorithm>
#include <cctype>

namespace halvorin::render {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The length test comes first, since the unsigned subtraction would wrap for a shorter text. An
// empty ending matches.
bool endsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size() && equalIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

} // namespace halvorin::render
