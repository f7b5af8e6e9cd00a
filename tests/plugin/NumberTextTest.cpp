// The number-to-text operations and the bounded text copy behind every host
// text.

#include "NumberText.h"
#include "TextCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// Not zero and not part of any expected text, so a NUL or a character found in the buffer was put
// there by the writer.
constexpr char kUntouched = '\x5a';

// Runs `write` on a pre-filled buffer; checks that nothing after the NUL, and
// nothing beyond maxLen + 1 bytes, was written.
std::string written(const std::function<void(char*)>& write, int maxLen)
{
    // Larger than the longest limit used below, 20 characters plus the NUL, so a write past the
    // limit lands inside the buffer and is noticed.
    char buffer[32];
    std::memset(buffer, kUntouched, sizeof buffer);
    write(buffer);
    const std::size_t length = std::strlen(buffer);
    // A negative limit counts as 0; converted directly to size_t it would become huge and let any
    // length pass. The checks are EXPECT and not ASSERT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_LE(length, static_cast<std::size_t>(maxLen > 0 ? maxLen : 0));
    for (std::size_t i = length + 1; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], kUntouched) << "byte " << i;
    return std::string(buffer, length);
}

// maxLen counts characters without the NUL, unlike the capacity given to copyText, which includes
// it.
struct FloatCase {
    float value;
    int maxLen;
    const char* expected;
};

// Sign and point count towards maxLen, and digits are cut off, not rounded: -0.5 at 8 leaves five
// decimals, "-0.50000", and 0.7, held just below 0.7, gives "0.69" at 4. From a million upwards in
// magnitude the text is "Huge!", which is itself cut to "Huge" at 4.
TEST(NumberText, FloatTruncatesItsDigits)
{
    const FloatCase cases[] = {
        {0.5f, 8, "0.500000"},
        {0.5f, 4, "0.50"},
        {0.84f, 8, "0.839999"}, // the float just below 0.84
        {0.84f, 4, "0.83"},
        {0.7f, 4, "0.69"},
        {0.98f, 4, "0.98"},
        {0.0f, 8, "0.000000"},
        {-0.0f, 8, "0.000000"},
        {1.0f, 8, "1.000000"},
        {9.5424251f, 4, "9.54"},
        {123.456f, 8, "123.4560"},
        {-0.5f, 8, "-0.50000"},
        {-6.0206f, 4, "-6.0"},
        {-887.2f, 4, "-887"},
        {999999.9f, 8, "999999.8"}, // held as 999999.875,
        {1e-45f, 8, "0.000000"},
        {0.999999f, 8, "0.999998"}, // held as 0.99999898
        {0.5f, 1, "0"},
        {0.5f, 0, ""},
        {0.5f, -3, ""},
        {0.5f, 20, "0.500000"}, // never more than 8
        {1000000.0f, 8, "Huge!"},
        {-1e7f, 8, "Huge!"},
        {std::numeric_limits<float>::infinity(), 8, "Huge!"},
        {1e9f, 4, "Huge"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(written([&](char* text) { float2string(c.value, text, c.maxLen); }, c.maxLen), c.expected)
            << c.value << " at " << c.maxLen;
}

// A gain is shown as 20 times its base-10 logarithm: 3 gives 9.5424, cut to "9.54". Zero and
// negative gains have no logarithm and show "-oo", which is bounded by maxLen as well.
TEST(NumberText, DecibelsOfAGain)
{
    const FloatCase cases[] = {
        {3.0f, 4, "9.54"},
        {2.0f, 4, "6.02"},
        {1.0f, 4, "0.00"},
        {0.5f, 8, "-6.02060"}, // log10f(0.5) is held as -0.30103001
        {0.0f, 4, "-oo"},
        {-1.0f, 4, "-oo"},
        {0.0f, 2, "-o"},
        {1e-45f, 4, "-897"}, // 20 log10 of the smallest float: -897.07,
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(written([&](char* text) { dB2string(c.value, text, c.maxLen); }, c.maxLen), c.expected)
            << c.value << " at " << c.maxLen;
}

// Too small a limit keeps the leading digits, so 12345 at 4 reads "1234". Positive values stop at
// eight digits: 99999999 is written out and 100000000 is "Huge!". The smallest integer has no
// positive counterpart in 32 bits, so its digits cannot be had by simply negating it.
TEST(NumberText, IntegerDigits)
{
    struct Case {
        VstInt32 value;
        int maxLen;
        const char* expected;
    };
    const Case cases[] = {
        {0, 4, "0"},
        {1, 4, "1"},
        {39, 4, "39"},
        {-39, 4, "-39"},
        {100, 4, "100"},
        {-100, 4, "-100"},
        {12345, 4, "1234"},
        {-12345, 8, "-12345"},
        {99999999, 8, "99999999"},
        {100000000, 8, "Huge!"},
        {std::numeric_limits<VstInt32>::max(), 8, "Huge!"},
        {std::numeric_limits<VstInt32>::min(), 16, "-2147483648"},
        {7, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written([&](char* text) { int2string(c.value, text, c.maxLen); }, c.maxLen), c.expected)
            << c.value << " at " << c.maxLen;
}

// The capacity includes the NUL: 5 keeps "abcd" and its terminator, and the sixth byte stays as it
// was.
TEST(TextCopy, BoundsEveryCopy)
{
    char buffer[8];
    std::memset(buffer, kUntouched, sizeof buffer);
    EXPECT_TRUE(copyText(buffer, 5, "abcdefgh"));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], kUntouched);

    std::memset(buffer, kUntouched, sizeof buffer);
    // An empty source still counts as a copy; it writes just the NUL and returns true.
    EXPECT_TRUE(copyText(buffer, sizeof buffer, ""));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], kUntouched);

    std::memset(buffer, kUntouched, sizeof buffer);
    // With no capacity there is no room even for a NUL, so the call fails and must leave the
    // destination alone, as it must for a null source.
    EXPECT_FALSE(copyText(buffer, 0, "abc"));
    EXPECT_FALSE(copyText(buffer, sizeof buffer, nullptr));
    EXPECT_FALSE(copyText(nullptr, sizeof buffer, "abc"));
    EXPECT_EQ(buffer[0], kUntouched);

    // The source is read no further than capacity - 1 characters: an
    // unterminated source of exactly that length is fine.
    const char unterminated[3] = {'x', 'y', 'z'};
    // Three characters and the NUL fill the capacity of 4 exactly.
    EXPECT_TRUE(copyText(buffer, 4, unterminated));
    EXPECT_STREQ(buffer, "xyz");
}

} // namespace
