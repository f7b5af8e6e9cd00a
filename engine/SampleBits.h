#pragma once

#include <bit>
#include <cstdint>

namespace halvorin {

// The bitwise OR of the bit patterns of every sample a block kernel read from
// its inputs (before rewriting them) and of every sample it wrote to its
// outputs. Its magnitude bits are at least the largest sample's, which is all
// the guard against non-finite audio needs to know that nothing was insane.
struct SampleBits {
    std::uint32_t input = 0;
    std::uint32_t output = 0;
};

// The OR over `frames` frames of four channels, one sample at a time.
inline std::uint32_t orOfSamples(float* const* channels, std::int32_t frames)
{
    std::uint32_t bits = 0;
    for (std::int32_t i = 0; i < frames; ++i)
        bits |= std::bit_cast<std::uint32_t>(channels[0][i]) | std::bit_cast<std::uint32_t>(channels[1][i]) |
                std::bit_cast<std::uint32_t>(channels[2][i]) | std::bit_cast<std::uint32_t>(channels[3][i]);
    return bits;
}

} // namespace halvorin
