#pragma once

#include <string>

namespace halvorin::lv2 {

// The Turtle files of the bundle, generated from the control port table and
// the factory presets so that the description always matches the code.
std::string manifestTurtle();
std::string pluginTurtle();
std::string presetsTurtle();

// The names of the files inside the bundle.
inline constexpr char kPluginTurtleFile[] = "Halvorin2.ttl";
inline constexpr char kPresetsTurtleFile[] = "presets.ttl";

// A preset's URI: the plug-in's, followed by its name in lower case with
// hyphens for spaces ("Small Room" becomes ...:preset:small-room).
std::string presetUri(std::string_view name);

} // namespace halvorin::lv2
