#pragma once

#include <string_view>

namespace halvorin::lv2 {

// Saved sessions refer to the plug-in by this URI for ever: never change it.
inline constexpr std::string_view kPluginUri = "urn:quorlin:halvorin2";
inline constexpr std::string_view kPluginName = "Halvorin 2";
inline constexpr std::string_view kVendorName = "Quorlin";
// The library's file name inside the bundle.
inline constexpr std::string_view kBinaryName = "Halvorin2.so";

} // namespace halvorin::lv2
