#pragma once

#include "Setting.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace halvorin {

// How each setting is shown to a user, and how a shown value maps to the
// normalised value the model's setter takes (the VST2 host value) and back.
// One table for every edition: the VST2 plug-in's displays, the LV2 edition's
// control ports and the render tool's --set all read it, so a level typed as
// -20 dB is the same float everywhere. Header-only, so that the render tool
// can use it without linking any code.
enum class ShownAs {
    Choice,   // one of two words, for values below and from kFreezeThreshold
    Number,   // value * scale + offset
    Percent,  // value * 100
    Decibel,  // 20 log10(value * scale); "-oo" for a gain of 0
    Position, // value * 200 - 100, a percentage from one side to the other
};

// The scale and offset are the decimals the design gives (0.28, 0.7), so that
// a shown value maps back to the host value a person expects: 0.84 is the
// room of host value 0.5 exactly. Displays compute with them as the floats
// the engine holds.
struct SettingScale {
    ShownAs shownAs;
    std::string_view unit; // "dB", "%" or empty
    double scale = 1.0;    // Number: of the shown value; Decibel: of the gain
    double offset = 0.0;   // Number only
    std::array<std::string_view, 2> choices = {}; // Choice: the words for 0 and 1

    constexpr float engineScale() const { return static_cast<float>(scale); }
    constexpr float engineOffset() const { return static_cast<float>(offset); }
};

inline constexpr std::array<SettingScale, kNumSettings> kSettingScales = {{
    {ShownAs::Choice, "", 1.0, 0.0, {"Normal", "Freeze"}},
    {ShownAs::Number, "", 0.28, 0.7},
    {ShownAs::Percent, "%"},
    {ShownAs::Percent, "%"},
    {ShownAs::Decibel, "dB", 3.0},
    {ShownAs::Decibel, "dB", 2.0},
    {ShownAs::Choice, "", 1.0, 0.0, {"W Reverb", "A Format Scatterverb"}},
    {ShownAs::Number, "", 0.5},
    {ShownAs::Position, "%"},
    {ShownAs::Position, "%"},
    {ShownAs::Position, "%"},
}};

constexpr const SettingScale& settingScale(Setting setting)
{
    return kSettingScales[static_cast<std::size_t>(setting)];
}

// The table scales as the stored settings do, float for float.
static_assert(settingScale(Setting::RoomSize).engineScale() == kScaleRoom &&
              settingScale(Setting::RoomSize).engineOffset() == kOffsetRoom &&
              settingScale(Setting::Wet).engineScale() == kScaleWet &&
              settingScale(Setting::Dry).engineScale() == kScaleDry &&
              settingScale(Setting::Scatter).engineScale() == kScaleScatter &&
              settingScale(Setting::Scatter).engineOffset() == 0.0f);

// The normalised value for a shown value, unclamped: Damping 75 and the host
// value 0.75 reach the model as the same float. Percentages and levels are
// converted in single precision from the shown value as a float (as an LV2
// port holds it); a Number in double precision with the design's decimals,
// then rounded once. A level's -oo is any value whose gain rounds to 0.
// Choices are shown as 0 and 1 here.
inline float settingFromShown(Setting setting, double shown) noexcept
{
    const SettingScale& scale = settingScale(setting);
    const float value = static_cast<float>(shown);
    switch (scale.shownAs) {
    case ShownAs::Choice: return value;
    case ShownAs::Number: return static_cast<float>((shown - scale.offset) / scale.scale);
    case ShownAs::Percent: return value / 100.0f;
    case ShownAs::Decibel: return std::pow(10.0f, value / 20.0f) / scale.engineScale();
    case ShownAs::Position: return (value + 100.0f) / 200.0f;
    }
    return value;
}

// The true shown value of a normalised value, in double precision: what a
// display would show before it rounds and cuts the number to its digits. A
// level of gain 0 or less is -infinity (-oo); choices give 0 or 1.
inline double shownFromSetting(Setting setting, float value) noexcept
{
    const SettingScale& scale = settingScale(setting);
    const double v = static_cast<double>(value);
    switch (scale.shownAs) {
    case ShownAs::Choice: return value >= kFreezeThreshold ? 1.0 : 0.0;
    case ShownAs::Number: return v * scale.scale + scale.offset;
    case ShownAs::Percent: return v * 100.0;
    case ShownAs::Decibel: {
        const double gain = v * scale.scale;
        return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
    }
    case ShownAs::Position: return v * 200.0 - 100.0;
    }
    return v;
}

} // namespace halvorin
