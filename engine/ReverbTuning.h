#pragma once

// The fixed tuning of the reverb network.

namespace halvorin {

inline constexpr int kNumChannels = 4;  // reverb channels
inline constexpr int kNumCombs = 8;     // comb filters per channel, in parallel
inline constexpr int kNumAllpasses = 4; // allpass filters per channel, in series

// Delay times in ms. Every delay of channel c is lengthened by
// kChannelSpreadMs[c], which decorrelates the four channels.
inline constexpr float kCombTuningMs[kNumCombs] = {
    25.31f, 26.94f, 28.96f, 30.75f, 32.24f, 33.81f, 35.31f, 36.67f};
inline constexpr float kAllpassTuningMs[kNumAllpasses] = {12.61f, 10.0f, 7.73f, 5.1f};
inline constexpr float kChannelSpreadMs[kNumChannels] = {0.0f, 0.5668f, -0.4668f, -0.96356f};

// Buffer capacities: as floats, the longest tuning plus the largest spread
// (36.67 + 0.5668 and 12.61 + 0.5668), so no delay ever needs to grow.
inline constexpr float kMaxCombDelayMs = 37.236797f;
inline constexpr float kMaxAllpassDelayMs = 13.1768f;

inline constexpr float kAllpassFeedback = 0.5f;
inline constexpr float kFixedGain = 0.015f; // input gain into the combs when not frozen

// W is carried internally at 1/sqrt(2) of its SN3D value (classic B-format
// scaling). Both conversions are done in double precision, then rounded.
inline constexpr double kInvSqrt2 = 0.7071067811865476;
inline constexpr double kSqrt2 = 1.4142135623730951;

} // namespace halvorin
