#include "NumberText.h"

#include "DecimalLogarithm.h"
#include "TextCopy.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

constexpr const char* kHugeText = "Huge!";
constexpr int kFloatTextLength = 8;

// A text of at most maxLen characters needs maxLen + 1 bytes.
std::size_t capacityFor(VstInt32 maxLen)
{
    return maxLen > 0 ? static_cast<std::size_t>(maxLen) + 1 : 1;
}

// Appends the decimal digits of `magnitude`, most significant first.
int appendDigits(char* text, int length, std::uint64_t magnitude)
{
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        text[length++] = reversed[--count];
    return length;
}

} // namespace

void float2string(float value, char* text, VstInt32 maxLen) noexcept
{
    const bool negative = value < 0.0f;
    const double magnitude = std::fabs(static_cast<double>(value));
    if (!(magnitude < 1000000.0)) {
        copyText(text, capacityFor(maxLen), kHugeText);
        return;
    }

    char digits[kFloatTextLength + 1];
    int length = 0;
    if (negative)
        digits[length++] = '-';
    const double integerPart = std::trunc(magnitude);
    length = appendDigits(digits, length, static_cast<std::uint64_t>(integerPart));
    digits[length++] = '.';

    // A float's fraction has at most 24 significant bits; times 10 per digit
    // it stays within a double's 53 for all the digits that fit, so every
    // step is exact and the digits are truncated, never rounded.
    double fraction = magnitude - integerPart;
    while (length < kFloatTextLength) {
        fraction *= 10.0;
        const double digit = std::trunc(fraction);
        fraction -= digit;
        digits[length++] = static_cast<char>('0' + static_cast<int>(digit));
    }
    digits[length] = '\0';
    copyText(text, capacityFor(maxLen), digits);
}

void dB2string(float value, char* text, VstInt32 maxLen) noexcept
{
    if (value <= 0.0f) {
        copyText(text, capacityFor(maxLen), "-oo");
        return;
    }
    float2string(20.0f * static_cast<float>(decimalLogarithm(value)), text, maxLen);
}

void int2string(VstInt32 value, char* text, VstInt32 maxLen) noexcept
{
    if (value >= 100000000) {
        copyText(text, capacityFor(maxLen), kHugeText);
        return;
    }
    char digits[16];
    int length = 0;
    std::int64_t magnitude = value;
    if (magnitude < 0) {
        digits[length++] = '-';
        magnitude = -magnitude;
    }
    length = appendDigits(digits, length, static_cast<std::uint64_t>(magnitude));
    digits[length] = '\0';
    copyText(text, capacityFor(maxLen), digits);
}
