#pragma once

#include <bit>
#include <cstdint>

// log10 of a positive float, computed here from plain double-precision
// operations rather than taken from the C runtime. The runtimes' logarithms
// differ in the last bit (glibc's log10f against the Windows C runtime's
// log10), and at a digit boundary of a level display that shows as a different
// text; this one gives the same bits on every platform. Rounded to float it
// matches the correctly rounded log10 for all but a handful of floats.
// Infinity and NaN come back as they are; 1 gives exactly 0.
inline double decimalLogarithm(float value)
{
    constexpr double kLog10Of2 = 0.30102999566398119521;
    constexpr double kLog10OfE = 0.43429448190325182765;
    constexpr double kSqrtHalf = 0.70710678118654752440;
    constexpr std::uint32_t kFloatExponentMask = 0x7f800000u;

    const std::uint32_t floatBits = std::bit_cast<std::uint32_t>(value);
    if ((floatBits & kFloatExponentMask) == kFloatExponentMask)
        return static_cast<double>(value);

    // value = mantissa * 2^exponent, mantissa in [0.5, 1), read from the bits;
    // a subnormal float is a normal double, so one scaling suffices.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(value));
    int exponent = static_cast<int>((bits >> 52) & 0x7ffu) - 1022;
    double mantissa = std::bit_cast<double>((bits & 0x000fffffffffffffu) | 0x3fe0000000000000u);
    // Centre the mantissa on 1, in [sqrt(1/2), sqrt(2)), so the series below
    // converges fast and 1 gives exactly 0.
    if (mantissa < kSqrtHalf) {
        mantissa = mantissa * 2.0;
        exponent = exponent - 1;
    }

    // ln(m) = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1)/(m + 1),
    // |s| < 0.172: the terms up to s^25 leave an error far below a double's.
    const double s = (mantissa - 1.0) / (mantissa + 1.0);
    const double s2 = s * s;
    double series = 0.0;
    for (int k = 25; k >= 3; k -= 2)
        series = (series + 1.0 / static_cast<double>(k)) * s2;
    const double naturalLog = 2.0 * (s + s * series);

    return static_cast<double>(exponent) * kLog10Of2 + naturalLog * kLog10OfE;
}
