#pragma once

#include "AEffect.h"

namespace halvorin {

// How hosts know the plug-in; saved sessions refer to it by the unique ID,
// so never change that. The render tool checks it before it reads the
// parameters by the settings' shared table.
inline constexpr VstInt32 kUniqueId = vstFourCharacters('H', 'V', 'R', 'N');
inline constexpr char kEffectName[] = "Halvorin 2";
inline constexpr char kVendorString[] = "Quorlin";
inline constexpr char kProductString[] = "Halvorin 2";

} // namespace halvorin
