#pragma once

namespace halvorin {

// The eleven user settings of the reverb, in the order the host numbers them.
enum class Setting {
    Mode, RoomSize, Damp, Width, Wet, Dry, Method, Scatter, FrontBack, LeftRight, DownUp
};

inline constexpr int kNumSettings = 11;

// What a setter stores for a normalised value, and what its getter returns for
// a stored value. The model's setters and getters are exactly these
// conversions, so the effect object can answer the host from a value alone,
// without reading a model that the audio thread may be running.
float storedSetting(Setting setting, float value);
float normalisedSetting(Setting setting, float stored);

} // namespace halvorin
