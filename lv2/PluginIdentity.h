#pragma once

namespace halvorin::lv2 {

// Saved sessions refer to the plug-in by this URI for ever: never change it.
inline constexpr char kPluginUri[] = "urn:quorlin:halvorin2";
inline constexpr char kPluginName[] = "Halvorin 2";
inline constexpr char kVendorName[] = "Quorlin";
// The library's file name inside the bundle.
inline constexpr char kBinaryName[] = "Halvorin2.so";

} // namespace halvorin::lv2
