#pragma once

#include "Ports.h"

namespace halvorin::lv2 {

// The normalised value the model's setter receives for a control port's own
// value, in single precision, unclamped. Damping 75 and the VST2 host value
// 0.75 reach the model as the same float.
float settingValue(const ControlPort& port, float portValue) noexcept;

} // namespace halvorin::lv2
