#pragma once

#include "Setting.h"
#include "SettingScale.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace halvorin::lv2 {

// Port numbers: four audio inputs, four audio outputs, each in ACN order
// (W, Y, Z, X), then the eleven controls in the order of the settings.
inline constexpr std::uint32_t kNumAudioChannels = 4;
inline constexpr std::uint32_t kFirstInputPort = 0;
inline constexpr std::uint32_t kFirstOutputPort = kFirstInputPort + kNumAudioChannels;
inline constexpr std::uint32_t kFirstControlPort = kFirstOutputPort + kNumAudioChannels;
inline constexpr std::uint32_t kNumControlPorts = kNumSettings;
// After the settings' controls: the tuning, which is no setting of the
// reverb (the VST2 edition has no such parameter) and which presets leave as
// it is.
inline constexpr std::uint32_t kTuningPort = kFirstControlPort + kNumControlPorts;
inline constexpr std::uint32_t kNumPorts = kTuningPort + 1;

// How a control port's own value becomes the normalised value the model's
// setter takes (the VST2 plug-in's host value for the same setting).
enum class PortScale {
    Direct, // the value itself
    Shown,  // the value the VST2 plug-in displays, mapped back by the settings'
            // shared scale (kSettingScales); a level at or below the floor is 0
};

// How a host should offer the control.
enum class PortKind { Continuous, Toggle, Enumeration };

// The unit a host shows beside the value.
enum class PortUnit { None, Percent, Decibel, Coefficient };

struct ControlPort {
    std::string_view symbol;
    std::string_view name;
    Setting setting;
    PortKind kind;
    PortUnit unit;
    PortScale scale;
    float minimum;
    float maximum;
    float defaultValue; // toggles and enumerations take the labels of 0 and 1 from the setting's scale
};

// At or below this a level port means no signal (gain 0).
inline constexpr float kLevelFloorDb = -70.0f;

// The description of the bundle is generated from this table and the plug-in
// reads its ports by it, so the two cannot disagree. The defaults reach the
// model as exactly the VST2 plug-in's default host values.
inline constexpr std::array<ControlPort, kNumControlPorts> kControlPorts = {{
    {"mode", "Mode", Setting::Mode, PortKind::Toggle, PortUnit::None, PortScale::Direct,
     0.0f, 1.0f, 0.0f},
    {"room_size", "Room size", Setting::RoomSize, PortKind::Continuous, PortUnit::None,
     PortScale::Direct, 0.0f, 1.0f, 0.5f},
    {"damping", "Damping", Setting::Damp, PortKind::Continuous, PortUnit::Percent,
     PortScale::Shown, 0.0f, 100.0f, 50.0f},
    {"spread", "Spread", Setting::Width, PortKind::Continuous, PortUnit::Percent,
     PortScale::Shown, 0.0f, 100.0f, 100.0f},
    // 20 log10(3) and 20 log10(2): the top of each level is the model's
    // largest gain.
    {"wet_level", "Wet level", Setting::Wet, PortKind::Continuous, PortUnit::Decibel,
     PortScale::Shown, kLevelFloorDb, 9.542425f, 0.0f},
    {"dry_level", "Dry level", Setting::Dry, PortKind::Continuous, PortUnit::Decibel,
     PortScale::Shown, kLevelFloorDb, 6.0206f, kLevelFloorDb},
    {"method", "Reverb method", Setting::Method, PortKind::Enumeration, PortUnit::None,
     PortScale::Direct, 0.0f, 1.0f, 1.0f},
    {"scatter", "Scatter coefficient", Setting::Scatter, PortKind::Continuous,
     PortUnit::Coefficient, PortScale::Shown, 0.0f, 0.5f, 0.5f},
    {"front_back", "Back<->Front", Setting::FrontBack, PortKind::Continuous, PortUnit::Percent,
     PortScale::Shown, -100.0f, 100.0f, 0.0f},
    {"left_right", "Left<->Right", Setting::LeftRight, PortKind::Continuous, PortUnit::Percent,
     PortScale::Shown, -100.0f, 100.0f, 0.0f},
    {"down_up", "Down<->Up", Setting::DownUp, PortKind::Continuous, PortUnit::Percent,
     PortScale::Shown, -100.0f, 100.0f, 0.0f},
}};

// The tuning port: an enumeration of the engine's two tunings. 0, the
// default, is the 44.1 kHz tuning of the VST2 edition at every rate (the
// same bits as that edition); 1 follows the host's rate, for the same room at
// every rate. A change empties the reverb (it is not meant for automation).
struct TuningPortDescription {
    std::string_view symbol;
    std::string_view name;
    float defaultValue;
    std::array<std::string_view, 2> choices;
    std::string_view comment;
};

inline constexpr TuningPortDescription kTuningControl = {
    "tuning",
    "Tuning",
    0.0f,
    {"44.1 kHz, as the VST2 edition", "Follow the host rate"},
    "44.1 kHz, as the VST2 edition: the same sound as that edition at every rate; at other "
    "rates the room scales with the rate. Follow the host rate: the room of 44.1 kHz (its decay "
    "per octave band and its arrival times) at the session's rate. A change empties the reverb.",
};

constexpr bool controlsFollowSettingOrder()
{
    for (std::uint32_t i = 0; i < kNumControlPorts; ++i)
        if (kControlPorts[i].setting != static_cast<Setting>(i))
            return false;
    return true;
}
static_assert(controlsFollowSettingOrder(), "a control row is out of the settings' order");

} // namespace halvorin::lv2
