#pragma once

#include "PluginHost.h"

#include <string>
#include <vector>

namespace halvorin::render {

// The plug-in's own language for a parameter's value: what its display shows
// (a number, "-oo" or a word) and the unit its label names. Everything here
// is learnt by asking the plug-in (setParameter, then getParameterDisplay),
// so the tool stays a host and knows no formula of the plug-in's.

// What one parameter's displays cover across the host values 0..1.
struct DisplayRange {
    std::string unit;               // "dB" or "%" when the label is one; else empty
    std::vector<std::string> words; // the texts shown, for a parameter that shows words
    std::string lowest, highest;    // the displays at host values 0 and 1, otherwise
};

// Sweeps the parameter's host values; the parameter is left changed, so use
// an instance that renders nothing.
DisplayRange describeDisplays(PluginHost& host, int index);

// What the parameter accepts in --set, for --list and for error messages:
// "a host value 0..1 or a display from -oo to 9.54 dB", "... or the words
// Normal or Freeze", or "only a host value 0..1 (...)".
std::string acceptedText(const DisplayRange& range);

// The host value whose display matches `text`: a number with the
// parameter's unit ("-6 dB", "0dB", "50%"), compared as the plug-in forms its
// digits (truncated to the display's decimals), or a display text itself
// ("-oo", "Freeze"; letter case and spacing ignored). Of the host values with
// the fewest decimals that show it, the one nearest the typed number (where
// the display changes towards zero). Throws a usage error
// naming what the parameter accepts when nothing matches.
float hostValueShowing(PluginHost& host, int index, const std::string& text);

// The current display with its unit, as a user reads it: "-6.0 dB", "50%",
// "Freeze". An empty numeric display (the plug-in writes no digit for 0)
// reads "0".
std::string displayWithUnit(const PluginHost& host, int index);

} // namespace halvorin::render
