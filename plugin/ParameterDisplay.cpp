#include "ParameterDisplay.h"

#include "NumberText.h"
#include "SettingScale.h"
#include "TextCopy.h"

#include <cmath>
#include <string_view>

namespace halvorin {
namespace {

// The number-to-text operations are always asked for at most 4 characters.
constexpr VstInt32 kDisplayDigits = 4;

constexpr bool choicesFit()
{
    for (std::size_t i = 0; i < kSettingScales.size(); ++i)
        for (std::size_t c = 0; c < 2; ++c)
            if (kSettingScales[i].choices[c].size() >= kParameterTextCapacity)
                return false;
    return kDisplayDigits + 1 <= static_cast<VstInt32>(kParameterTextCapacity);
}
static_assert(choicesFit(), "a choice's word would be cut");

void copyChoiceText(float stored, const SettingScale& scale, char* text)
{
    // A stored value that does not compare (NaN) reads as the first word.
    // The words are string literals, so their views end in a NUL.
    const std::string_view word = scale.choices[stored >= kFreezeThreshold ? 1 : 0];
    copyText(text, kParameterTextCapacity, word.data());
}

// A whole percentage, truncated toward zero.
VstInt32 percent(float normalised)
{
    return static_cast<VstInt32>(normalised * 100.0f);
}

// The signed position on a direction axis, from -100 to 100, in double
// precision so that 0.7 (held as 0.699999988) truncates to 39.
VstInt32 axisPosition(float normalised)
{
    return static_cast<VstInt32>(std::fabs(static_cast<double>(normalised)) * 200.0 - 100.0);
}

} // namespace

float parameterReadback(VstInt32 index, float hostValue) noexcept
{
    const Setting setting = kParameters[index].setting;
    return normalisedSetting(setting, storedSetting(setting, hostValue));
}

void formatParameterDisplay(VstInt32 index, float hostValue, char* text) noexcept
{
    const Setting setting = kParameters[index].setting;
    const SettingScale& scale = settingScale(setting);
    // Every display but a choice shows what the getter returns, scaled as
    // the settings' shared table says: for room size, scatter and the levels
    // that is the engine's own value.
    const float readback = parameterReadback(index, hostValue);

    switch (scale.shownAs) {
    case ShownAs::Choice:
        copyChoiceText(storedSetting(setting, hostValue), scale, text);
        break;
    case ShownAs::Number:
        float2string(readback * scale.engineScale() + scale.engineOffset(), text, kDisplayDigits);
        break;
    case ShownAs::Percent:
        int2string(percent(readback), text, kDisplayDigits);
        break;
    case ShownAs::Decibel:
        dB2string(readback * scale.engineScale(), text, kDisplayDigits);
        break;
    case ShownAs::Position:
        int2string(axisPosition(readback), text, kDisplayDigits);
        break;
    }
}

} // namespace halvorin
