#pragma once

// What every host must see of the eleven parameters: their names and labels,
// what a fresh instance reads back (bit for bit) and displays, and what a set
// value reads back and displays. Shared by the test hosts of both platforms.

#include <optional>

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

// The host's parameter numbers.
enum Index : int {
    Mode, RoomSize, Damping, Spread, WetLevel, DryLevel, ReverbMethod, ScatterCoefficient, BackFront, LeftRight,
    DownUp
};

// A host value and what the parameter then displays and, where the scaling
// gives it exactly and it is worth stating, reads back. The displays go
// through the plug-in's number-to-text and logarithm code, so on Windows they
// also show whether its runtime gives the same texts.
struct DisplayCase {
    int index;
    float value;
    std::optional<float> readback;
    const char* display;
};

inline constexpr DisplayCase kDisplayCases[] = {
    {Mode, 0.5f, 1.0f, "Freeze"},
    {Mode, 0.4999f, 0.0f, "Normal"},
    {Mode, 0.7f, 1.0f, "Freeze"},
    {Mode, 0.0f, 0.0f, "Normal"},
    {ReverbMethod, 0.3f, 0.0f, "W Reverb"},
    {ReverbMethod, 0.5f, 1.0f, "A Format Scatterverb"},
    {RoomSize, 0.0f, 0.0f, "0.69"},
    {RoomSize, 1.0f, 1.0000001f, "0.98"},
    {RoomSize, 0.5f, 0.49999994f, "0.83"},
    {WetLevel, 1.0f, 1.0f, "9.54"},
    {WetLevel, 1.0f / 3.0f, 0.33333334f, "0.00"},
    {WetLevel, 0.0f, 0.0f, "-oo"},
    {WetLevel, 1.0f / 6.0f, {}, "-6.0"},
    {DryLevel, 1.0f, 1.0f, "6.02"},
    {DryLevel, 0.5f, 0.5f, "0.00"},
    {DryLevel, 0.0f, 0.0f, "-oo"},
    {ScatterCoefficient, 1.0f, 1.0f, "0.50"},
    {ScatterCoefficient, 0.25f, 0.25f, "0.12"},
    {ScatterCoefficient, 0.0f, 0.0f, "0.00"},
    {Damping, 0.75f, {}, "75"},
    {Damping, 0.01f, {}, "1"},
    {Damping, 0.004f, {}, "0"},
    {Damping, 1.0f, 1.0f, "100"},
    {Spread, 0.75f, 0.75f, "75"},
    {Spread, 0.01f, 0.01f, "1"},
    {Spread, 0.004f, 0.004f, "0"},
    {BackFront, 0.0f, 0.0f, "-100"},
    {BackFront, 0.25f, 0.25f, "-50"},
    {BackFront, 0.75f, 0.75f, "50"},
    {BackFront, 1.0f, 1.0f, "100"},
    {LeftRight, 0.494f, 0.494f, "-1"},
    {LeftRight, 0.506f, 0.506f, "1"},
    {LeftRight, 0.504f, 0.504f, "0"},
    {LeftRight, 0.5f, 0.5f, "0"},
    {DownUp, 0.7f, 0.7f, "39"},
    {DownUp, 0.3f, 0.3f, "-39"},
    {DownUp, 0.496f, 0.496f, "0"},
};

} // namespace halvorin::expected
