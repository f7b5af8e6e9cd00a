#pragma once

#include "PluginHost.h"

#include "Setting.h"

#include <optional>
#include <string>

namespace halvorin::render {

// The plug-in's parameters in the terms its displays use. What Halvorin 2
// shows is known from the settings' shared display scales (the same table
// the plug-in formats its displays by and the LV2 edition converts its
// ports by), so a value typed as a display maps to the host value exactly as
// in the LV2 edition. The tool still learns the names, labels and displays
// by asking the loaded plug-in, as any host does.

// The setting a parameter stands for when the loaded plug-in is Halvorin 2
// (its unique ID and its eleven parameters); nothing for any other plug-in,
// whose displays the tool cannot read back.
std::optional<Setting> knownSetting(const PluginHost& host, int index);

// What --set takes for a setting, as its display covers it: "-oo to
// 9.54 dB", "0 to 100%", "0.7 to 0.98", "the words Normal or Freeze".
std::string acceptedText(Setting setting);

// The host value for what a user typed after --set NAME=, read in the
// display's own terms whether or not the unit is written: "-20 dB" and "-20"
// are the same level, "50" is 50 %, "0.84" the room whose display reads
// 0.83 only because it is cut to four characters. Of the host values, the
// one whose true display value (before the display cuts it) is that number;
// "-oo" is no signal; a word picks its choice (letter case and spacing
// ignored). Throws a usage error naming what the parameter takes when the
// text is none of these or lies outside the display's range.
float hostValueFor(Setting setting, const std::string& parameterName, const std::string& text);

// The true display value of a host value with its unit, as a user reads
// it: "-20.00 dB", "-oo dB", "50%", "0.84", "Freeze".
std::string shownValue(Setting setting, float hostValue);

// The plug-in's current display with its label's unit: "-20. dB", "50%",
// "Freeze". An empty numeric display (the plug-in writes no digit for 0)
// reads "0".
std::string displayWithUnit(const PluginHost& host, int index);

// A host value in the fewest digits that read back as the same float.
std::string hostValueText(float value);

} // namespace halvorin::render
