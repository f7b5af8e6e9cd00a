#pragma once

#include "ReverbTuning.h"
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
// can use it without linking the engine.
enum class ShownAs {
    Choice,   // one of two words, for values below and from kFreezeThreshold
    Number,   // value * scale + offset
    Percent,  // value * 100
    Decibel,  // 20 log10(value * scale); "-oo" for a gain of 0
    Position, // value * 200 - 100, a percentage from one side to the other
};

struct SettingScale {
    ShownAs shownAs;
    std::string_view unit; // "dB", "%" or empty
    float scale = 1.0f;    // Number: of the shown value; Decibel: of the gain
    float offset = 0.0f;   // Number only
    std::array<std::string_view, 2> choices = {}; // Choice: the words for 0 and 1
};

inline constexpr std::array<SettingScale, kNumSettings> kSettingScales = {{
    {ShownAs::Choice, "", 1.0f, 0.0f, {"Normal", "Freeze"}},
    {ShownAs::Number, "", kScaleRoom, kOffsetRoom},
    {ShownAs::Percent, "%"},
    {ShownAs::Percent, "%"},
    {ShownAs::Decibel, "dB", kScaleWet},
    {ShownAs::Decibel, "dB", kScaleDry},
    {ShownAs::Choice, "", 1.0f, 0.0f, {"W Reverb", "A Format Scatterverb"}},
    {ShownAs::Number, "", kScaleScatter, 0.0f},
    {ShownAs::Position, "%"},
    {ShownAs::Position, "%"},
    {ShownAs::Position, "%"},
}};

constexpr const SettingScale& settingScale(Setting setting)
{
    return kSettingScales[static_cast<std::size_t>(setting)];
}

// The normalised value for a shown value, in single precision and
// unclamped: Damping 75 and the host value 0.75 reach the model as the same
// float. A level's -oo is any value whose gain rounds to 0. Choices are
// shown as 0 and 1 here.
inline float settingFromShown(Setting setting, float shown) noexcept
{
    const SettingScale& scale = settingScale(setting);
    switch (scale.shownAs) {
    case ShownAs::Choice: return shown;
    case ShownAs::Number: return (shown - scale.offset) / scale.scale;
    case ShownAs::Percent: return shown / 100.0f;
    case ShownAs::Decibel: return std::pow(10.0f, shown / 20.0f) / scale.scale;
    case ShownAs::Position: return (shown + 100.0f) / 200.0f;
    }
    return shown;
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
    case ShownAs::Number: return v * static_cast<double>(scale.scale) + static_cast<double>(scale.offset);
    case ShownAs::Percent: return v * 100.0;
    case ShownAs::Decibel: {
        const double gain = v * static_cast<double>(scale.scale);
        return gain > 0.0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
    }
    case ShownAs::Position: return v * 200.0 - 100.0;
    }
    return v;
}

} // namespace halvorin
