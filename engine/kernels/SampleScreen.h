#pragma once

#include "ReverbTuning.h"

#include <bit>
#include <cstdint>

namespace halvorin {

// Legitimate audio (every input channel peaking at +24 dBFS, the loudest
// settings, a sine where most of a channel's combs resonate together) stays
// below 4748 at the outputs and below 727 inside the network, as
// bench/LevelSurvey.cpp measures. The two bounds lie far above that, and far
// enough below the largest float that the mix cannot overflow from them.
//
// A sample read from the inputs or written to the outputs beyond
// kRunawayMagnitude, or one that is infinite or not a number, is insane: the
// guard against non-finite audio then searches the network, and clears it if
// a value there is beyond kRunawayNetworkMagnitude or not finite.
inline constexpr float kRunawayMagnitude = 1e8f;

// An insane input sample enters the comb lines scaled by the input gain
// (0.015; none enters a frozen reverb) and by at least 0.5 / sqrt(2) (W
// alone, A-format method), so that a network it reached holds more than 5e5:
// the search finds every one. Legitimate values in the network stay over
// 100 times below this bound.
inline constexpr float kRunawayNetworkMagnitude = 1e5f;
static_assert(static_cast<double>(kRunawayMagnitude * kFixedGain * 0.5f) * kInvSqrt2 >
                  5.0 * static_cast<double>(kRunawayNetworkMagnitude),
              "an insane input leaves a network the search finds insane");

// Whether the magnitude of `value` exceeds `bound`, compared as integers:
// NaNs and infinities lie above every finite value, and the answer does not
// depend on the processor's modes.
inline bool isBeyond(float value, float bound)
{
    return (std::bit_cast<std::uint32_t>(value) & 0x7fffffffu) > std::bit_cast<std::uint32_t>(bound);
}

inline bool isInsane(float value)
{
    return isBeyond(value, kRunawayMagnitude);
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

// An input sample as the kernels read it: an infinity or a NaN (all eight
// exponent bits set) is read as +0.0, so that it is silence in the dry term
// (where 0 x NaN would be NaN even with the dry level at zero), in the
// converted input written back, and in the network's feed; every finite
// value passes unchanged, bit for bit.
inline float nonFiniteAsSilence(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t keep = (bits & 0x7f800000u) == 0x7f800000u ? 0u : 0xffffffffu;
    return std::bit_cast<float>(bits & keep);
}

} // namespace halvorin
