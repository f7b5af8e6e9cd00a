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
// Back<->Front, Left<->Right, Down<->UP. All are fully wet (dry off), for a
// send or a bus. None freezes: freezing holds what is in the network when it
// is switched on, so a preset that froze a fresh instance would hold silence.
inline constexpr std::array kFactoryPresets = {
    FactoryPreset{"Small Room", {0.0f, 0.05f, 0.7f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Medium Room", {0.0f, 0.5f, 0.5f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Large Hall", {0.0f, 0.85f, 0.4f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Bright Hall", {0.0f, 0.75f, 0.1f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Dark Chamber", {0.0f, 0.6f, 0.9f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
    FactoryPreset{"Ambient Wash", {0.0f, 1.0f, 0.3f, 1.0f, 0.2f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f}},
};

} // namespace halvorin
