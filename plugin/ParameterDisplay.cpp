#include "ParameterDisplay.h"

#include "NumberText.h"
#include "ReverbTuning.h"
#include "TextCopy.h"

#include <cmath>

namespace halvorin {
namespace {

// The number-to-text operations are always asked for at most 4 characters.
constexpr VstInt32 kDisplayDigits = 4;

constexpr char kFreezeText[] = "Freeze";
constexpr char kNormalText[] = "Normal";
constexpr char kAFormatText[] = "A Format Scatterverb";
constexpr char kWReverbText[] = "W Reverb";

static_assert(sizeof(kAFormatText) <= kParameterTextCapacity &&
              sizeof(kFreezeText) <= kParameterTextCapacity &&
              sizeof(kNormalText) <= kParameterTextCapacity &&
              sizeof(kWReverbText) <= kParameterTextCapacity &&
              kDisplayDigits + 1 <= static_cast<VstInt32>(kParameterTextCapacity));

void copySwitchText(float stored, const char* onText, const char* offText, char* text)
{
    // A stored value that does not compare (NaN) reads as off.
    copyText(text, kParameterTextCapacity, stored >= kFreezeThreshold ? onText : offText);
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
    const float readback = parameterReadback(index, hostValue);
    // Room size, wet, dry and scatter show the engine's value: the model's
    // scaling applied to what its getter returns.
    const float engineValue = storedSetting(setting, readback);

    switch (index) {
    case kMode:
        copySwitchText(storedSetting(setting, hostValue), kFreezeText, kNormalText, text);
        break;
    case kReverbMethod:
        copySwitchText(storedSetting(setting, hostValue), kAFormatText, kWReverbText, text);
        break;
    case kRoomSize:
    case kScatterCoefficient:
        float2string(engineValue, text, kDisplayDigits);
        break;
    case kDamping:
    case kSpread:
        int2string(percent(readback), text, kDisplayDigits);
        break;
    case kWetLevel:
    case kDryLevel:
        dB2string(engineValue, text, kDisplayDigits);
        break;
    case kBackFront:
    case kLeftRight:
    case kDownUp:
        int2string(axisPosition(readback), text, kDisplayDigits);
        break;
    default:
        break;
    }
}

} // namespace halvorin
