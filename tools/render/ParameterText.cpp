/*
 * Turns what a user types for a parameter into a host value from 0 to 1, and host values back into
 * text with units. On the way in, hostValueFor has parseUserValue split the text into unit, number
 * and word, then checks them against the setting's scale. On the way out, shownValue and
 * acceptedText take the number from shownFromSetting and format it through shownNumber.
 * displayWithUnit instead reads the plug-in's own display and label, so it also works for a
 * plug-in knownSetting does not recognise.
 */
#include "ParameterText.h"

#include "CommandLine.h"
#include "LetterCase.h"
#include "ToolError.h"

#include "PluginIdentity.h"
#include "SettingScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace halvorin::render {
namespace {

// How far past either end of 0..1 a typed number may map and still be taken
// (as that end): the display's own rounding, about 0.004 dB at the top of a
// level or 0.05 % of a percentage.
constexpr float kRangeSlack = 5e-4f;

// Letter case and runs of spaces ignored, leading and trailing spaces dropped.
std::string normalised(const std::string& text)
{
    std::string result;
    for (const char c : lowerCase(text)) {
        // A space is kept only after another character, which drops leading spaces and shortens
        // runs to one. At most one trailing space is then left for the loop below: "  -20   dB "
        // becomes "-20 db".
        if (c == ' ' && (result.empty() || result.back() == ' '))
            continue;
        result.push_back(c);
    }
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// A number with at most `decimals` decimals, trailing zeros dropped, and no
// minus sign on a zero: "0.84", "-40", "33.33".
std::string shortNumber(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // Zeros may go only when there is a point, or "100" printed with no decimals would shrink to
    // "1". With two decimals, 50 passes through "50.00" and "50." to "50".
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.')
            result.pop_back();
    }
    return result == "-0" ? "0" : result;
}

std::string withUnit(const std::string& number, std::string_view unit)
{
    if (unit.empty())
        return number;
    return number + (unit == "%" ? "" : " ") + std::string(unit);
}

std::string shownNumber(Setting setting, double shown)
{
    const SettingScale& scale = settingScale(setting);
    if (scale.shownAs == ShownAs::Decibel) {
        // An infinite level has to be caught before snprintf, which would write it as "inf" or
        // "-inf".
        if (std::isinf(shown))
            return "-oo dB";
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", shown);
        // A tiny negative level such as -0.001 rounds to "-0.00", so the sign is taken off here.
        return withUnit(std::string(text) == "-0.00" ? "0.00" : text, scale.unit);
    }
    return withUnit(shortNumber(shown, scale.shownAs == ShownAs::Number ? 4 : 2), scale.unit);
}

// What the user wrote after '=': a number, with its unit or without, -oo
// (with or without the unit), or a word.
struct UserValue {
    std::string unit;             // "dB", "%" or empty
    std::optional<double> number; // unless -oo or a word
    std::string text;             // normalised, unit dropped
};

UserValue parseUserValue(const std::string& typed)
{
    UserValue value;
    value.text = normalised(typed);
    // The text is already in lower case, so "DB" and "dB" both match. The unit is stored in the
    // spelling the scale is compared with; "-20 dB" leaves "-20" once the space before the unit is
    // dropped too.
    if (value.text.size() >= 2 && value.text.compare(value.text.size() - 2, 2, "db") == 0) {
        value.unit = "dB";
        value.text.erase(value.text.size() - 2);
    } else if (!value.text.empty() && value.text.back() == '%') {
        value.unit.assign(1, '%');
        value.text.pop_back();
    }
    while (!value.text.empty() && value.text.back() == ' ')
        value.text.pop_back();
    const auto number = parseNumber(value.text);
    // An infinity or NaN leaves the number empty, so hostValueFor refuses it as no number.
    if (number && std::isfinite(*number))
        value.number = number;
    return value;
}

ToolError refusal(Setting setting, const std::string& parameterName, const std::string& text,
                  const std::string& why)
{
    return usageError("--set " + parameterName + "=" + text + ": " + why + "; " + parameterName + " takes " +
                      acceptedText(setting) + " (or a host value 0..1 through --set-host)");
}

} // namespace

std::optional<Setting> knownSetting(const PluginHost& host, int index)
{
    // The index is checked before the cast, which relies on the settings being numbered in the
    // order of the plug-in's parameters.
    if (host.uniqueId() != kUniqueId || host.parameterCount() != kNumSettings || index < 0 ||
        index >= kNumSettings)
        return std::nullopt;
    return static_cast<Setting>(index);
}

std::string acceptedText(Setting setting)
{
    const SettingScale& scale = settingScale(setting);
    if (scale.shownAs == ShownAs::Choice)
        return "the words " + std::string(scale.choices[0]) + " or " + std::string(scale.choices[1]);
    // The range comes from converting both ends of the host range, so it follows the scale table
    // without a second list of limits.
    return shownNumber(setting, shownFromSetting(setting, 0.0f)) + " to " +
           shownNumber(setting, shownFromSetting(setting, 1.0f));
}

float hostValueFor(Setting setting, const std::string& parameterName, const std::string& text)
{
    const SettingScale& scale = settingScale(setting);
    const UserValue user = parseUserValue(text);
    // A missing unit is accepted, but a wrong one is refused before the number is read: "50%"
    // never passes for a level in dB.
    if (!user.unit.empty() && user.unit != scale.unit)
        throw refusal(setting, parameterName, text, "it shows no " + user.unit);
    if (scale.shownAs == ShownAs::Choice) {
        // The position of the matching word is the host value: 0 for the first choice, 1 for the
        // second.
        for (std::size_t i = 0; i < scale.choices.size(); ++i)
            if (user.unit.empty() && user.text == normalised(std::string(scale.choices[i])))
                return static_cast<float>(i);
        throw refusal(setting, parameterName, text, "it shows words, not that");
    }
    // This comes before the number check because "-oo" leaves the number empty and would be
    // refused there.
    if (scale.shownAs == ShownAs::Decibel && user.text == "-oo")
        return 0.0f;
    if (!user.number)
        throw refusal(setting, parameterName, text, "'" + text + "' is not a number it shows");
    const float value = settingFromShown(setting, *user.number);
    // Written as a negation so that a NaN, which fails both comparisons, is refused as well. A
    // result of 1.0004 passes and is clamped to 1, while 1.001 is refused.
    if (!(value >= -kRangeSlack && value <= 1.0f + kRangeSlack))
        throw refusal(setting, parameterName, text, "that is outside what it shows");
    return std::clamp(value, 0.0f, 1.0f);
}

std::string shownValue(Setting setting, float hostValue)
{
    const SettingScale& scale = settingScale(setting);
    const double shown = shownFromSetting(setting, hostValue);
    if (scale.shownAs == ShownAs::Choice)
        return std::string(scale.choices[shown > 0.0 ? 1 : 0]);
    return shownNumber(setting, shown);
}

std::string displayWithUnit(const PluginHost& host, int index)
{
    std::string display = host.parameterDisplay(index);
    // The zero goes in before the number test below, so that an empty display labelled % reads
    // "0%".
    if (display.empty())
        display.assign(1, '0'); // assign, not = "0": GCC 12 warns wrongly of an overlap
    const std::string label = lowerCase(host.parameterLabel(index));
    // A word display is returned without its label, as is a number whose label is neither dB nor
    // %.
    const bool number = display == "-oo" || parseNumber(display).has_value();
    if (!number || (label != "db" && label != "%"))
        return display;
    return withUnit(display, label == "db" ? "dB" : "%");
}

std::string hostValueText(float value)
{
    char text[32];
    // Called without a precision, to_chars writes the shortest text that reads back exactly. It
    // adds no terminating null, so the string is built up to the returned end.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace halvorin::render
