#pragma once

#include "Setting.h"

#include <array>
#include <string_view>

namespace halvorin {

// A named set of all eleven settings, as the normalised values the model's
// setters take (the host values of the plug-in's parameters), in Setting
// order. Both editions and the render tool reach the setters with exactly
// these floats, so a preset sounds the same bit for bit wherever it is loaded.
struct FactoryPreset {
    std::string_view name;
    std::array<float, kNumSettings> values;
};

// Mode, Room size, Damping, Spread, Wet, Dry, Method, Scatter,
// Back<->Front, Left<->Right, Down<->UP.
inline constexpr std::array kFactoryPresets = {
    FactoryPreset{"Small Room", {0.0f, 0.1f, 0.5f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Medium Room", {0.0f, 0.5f, 0.5f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Large Hall", {0.0f, 0.85f, 0.4f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Bright Hall", {0.0f, 0.75f, 0.1f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Dark Chamber", {0.0f, 0.6f, 0.9f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Frozen Pad", {1.0f, 0.9f, 0.5f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
};

} // namespace halvorin
