#pragma once

namespace halvorin {

// The eleven user settings of the reverb, in the order the host numbers them.
enum class Setting {
    Mode, RoomSize, Damp, Width, Wet, Dry, Method, Scatter, FrontBack, LeftRight, DownUp
};

inline constexpr int kNumSettings = 11;

// The scalings from a normalised value to the stored one.
inline constexpr float kScaleRoom = 0.28f;
inline constexpr float kOffsetRoom = 0.7f;
inline constexpr float kScaleDamp = 0.4f;
inline constexpr float kScaleWet = 3.0f;
inline constexpr float kScaleDry = 2.0f;
inline constexpr float kScaleScatter = 0.5f;

// A mode at or above this freezes; a method at or above it selects A-format.
inline constexpr float kFreezeThreshold = 0.5f;

// What a setter stores for a normalised value, and what its getter returns for
// a stored value. The model's setters and getters are exactly these
// conversions, so the effect object can answer the host from a value alone,
// without reading a model that the audio thread may be running.
float storedSetting(Setting setting, float value);
float normalisedSetting(Setting setting, float stored);

} // namespace halvorin
