#pragma once

#include "Ports.h"

#include <optional>
#include <string>

namespace halvorin::lv2 {

// The port value whose conversion gives exactly the normalised value `setting`
// (a decimal dB value is not always the float it came from, so the floats
// near the exact inverse are searched), or nothing if no float does.
std::optional<float> portValueFor(const ControlPort& port, float setting);

// The shortest plain decimal (always with a point, so Turtle reads it as a
// decimal) that a host reading it as a double and then as a float turns back
// into exactly `value`.
std::string decimalText(float value);

} // namespace halvorin::lv2
