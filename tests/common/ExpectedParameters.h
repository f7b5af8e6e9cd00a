#pragma once

// What every host must see of the eleven parameters: their names and labels,
// and what a fresh instance reads back (bit for bit) and displays. Shared by
// the test hosts of both platforms.

namespace halvorin::expected {

struct Parameter {
    const char* name;
    const char* label;
    float defaultReadback;
    const char* defaultDisplay;
};

inline constexpr int kParameterCount = 11;

inline constexpr Parameter kParameters[kParameterCount] = {
    {"Mode", "mode", 0.0f, "Normal"},
    {"Room size", "size", 0.49999994f, "0.83"},
    {"Damping", "%", 0.5f, "50"},
    {"Spread", "%", 1.0f, "100"},
    {"Wet level", "dB", 0.33333334f, "0.00"},
    {"Dry level", "dB", 0.0f, "-oo"},
    {"Reverb Method", "Reverb Method", 1.0f, "A Format Scatterverb"},
    {"Scatter Coefficient", "Scatter Coef", 1.0f, "0.50"},
    {"Back<->Front", "%", 0.5f, "0"},
    {"Left<->Right", "%", 0.5f, "0"},
    {"Down<->UP", "%", 0.5f, "0"},
};

} // namespace halvorin::expected
