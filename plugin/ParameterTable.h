#pragma once

#include "AEffect.h"
#include "Setting.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace halvorin {

// The host's parameter numbers.
enum ParameterIndex : VstInt32 {
    kMode,
    kRoomSize,
    kDamping,
    kSpread,
    kWetLevel,
    kDryLevel,
    kReverbMethod,
    kScatterCoefficient,
    kBackFront,
    kLeftRight,
    kDownUp,
    kNumParams
};

static_assert(kNumParams == kNumSettings);

// Every index outside 0 to 10, negative ones included, fails one unsigned
// comparison.
constexpr bool isValidParameter(VstInt32 index)
{
    return static_cast<std::uint32_t>(index) <= static_cast<std::uint32_t>(kNumParams - 1);
}

struct ParameterInfo {
    const char* name;
    const char* label;
    // The model setting the parameter drives; the setting order is the host's.
    Setting setting;
    // The host value that the model's own default setting corresponds to, so
    // that readbacks and displays before any change show the model's state.
    float defaultValue;
};

inline constexpr ParameterInfo kParameters[kNumParams] = {
    {"Mode", "mode", Setting::Mode, 0.0f},
    {"Room size", "size", Setting::RoomSize, 0.5f},
    {"Damping", "%", Setting::Damp, 0.5f},
    {"Spread", "%", Setting::Width, 1.0f},
    {"Wet level", "dB", Setting::Wet, 1.0f / 3.0f},
    {"Dry level", "dB", Setting::Dry, 0.0f},
    {"Reverb Method", "Reverb Method", Setting::Method, 1.0f},
    {"Scatter Coefficient", "Scatter Coef", Setting::Scatter, 1.0f},
    {"Back<->Front", "%", Setting::FrontBack, 0.5f},
    {"Left<->Right", "%", Setting::LeftRight, 0.5f},
    {"Down<->UP", "%", Setting::DownUp, 0.5f},
};

// Bytes, NUL included, that every parameter text written into a host buffer
// is bounded by: the longest one, "A Format Scatterverb" and its NUL.
inline constexpr std::size_t kParameterTextCapacity = 21;

constexpr bool parameterTextsFit()
{
    for (int i = 0; i < kNumParams; ++i) {
        if (std::string_view(kParameters[i].name).size() >= kParameterTextCapacity ||
            std::string_view(kParameters[i].label).size() >= kParameterTextCapacity ||
            kParameters[i].setting != static_cast<Setting>(i))
            return false;
    }
    return true;
}
static_assert(parameterTextsFit(), "a name or label would be cut, or a row is out of order");

} // namespace halvorin
