#include "ManualPage.h"

#include <gtest/gtest.h>

namespace halvorin::render {
namespace {

struct TextCase {
    std::string text;
    std::string manual;
};

// What man would otherwise misread: a backslash as an escape, a line that
// starts with a dot as a request; and the hyphens of options and negative
// numbers, which must be minus signs so that man neither breaks a line at
// them nor turns them into dashes, while a word's own hyphens stay hyphens.
TEST(ManualText, EscapesWhatManWouldMisread)
{
    const TextCase cases[] = {
        {"--set-host NAME=VALUE", "\\-\\-set\\-host NAME=VALUE"},
        {"first-order, plug-in", "first-order, plug-in"},
        {"-6dB or -oo (-90 dBFS)", "\\-6dB or \\-oo (\\-90 dBFS)"},
        {"\"-6 dB\" [-j N] a|-b ../lib/-x", "\"\\-6 dB\" [\\-j N] a|\\-b ../lib/\\-x"},
        {"Back<->Front", "Back<->Front"},
        {".wav files", "\\&.wav files"},
        {"'quoted'", "\\&'quoted'"},
        {"a\\b", "a\\eb"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(manualText(c.text), c.manual) << c.text;
}

} // namespace
} // namespace halvorin::render
