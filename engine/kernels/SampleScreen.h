#pragma once

#include <bit>
#include <cstdint>

namespace halvorin {

// Far above anything audio leaves in the network, and far enough below the
// largest float that the mix cannot overflow from it. A sample beyond it, or
// one that is infinite or not a number, is insane: the guard against
// non-finite audio searches the network after a chunk that held one.
inline constexpr float kRunawayMagnitude = 1e30f;

// The magnitude bits compared as an integer: NaNs and infinities lie above
// every finite value, and the answer does not depend on the processor's modes.
inline bool isInsane(float value)
{
    return (std::bit_cast<std::uint32_t>(value) & 0x7fffffffu) > std::bit_cast<std::uint32_t>(kRunawayMagnitude);
}

// Whether any of `frames` frames of four channels is insane. Each sample is
// judged on its own: combining samples first (an OR of their bit patterns,
// say) flags pairs of sane ones, such as 1.9 and 2.1, whose OR sets every
// exponent bit.
inline bool anyInsane(float* const* channels, std::int32_t frames)
{
    bool insane = false;
    for (std::int32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 4; ++c)
            insane |= isInsane(channels[c][i]);
    return insane;
}

} // namespace halvorin
