#pragma once

#include <bit>
#include <cstdint>

namespace halvorin::test {

// The bit pattern of a float: for exact comparisons and for messages.
inline std::uint32_t bitsOf(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

} // namespace halvorin::test
