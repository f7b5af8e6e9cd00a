#pragma once

#include <bit>
#include <cstdint>

namespace halvorin {

// Replaces a zero or subnormal value (all eight exponent bits clear) by +0.0.
// The test looks at the bits, not at the processor's flush-to-zero mode, which
// belongs to the host and is never touched. Infinities and NaNs pass as they are.
inline void flushDenormal(float& value)
{
    constexpr std::uint32_t kExponentMask = 0x7f800000u;
    if ((std::bit_cast<std::uint32_t>(value) & kExponentMask) == 0)
        value = 0.0f;
}

} // namespace halvorin
