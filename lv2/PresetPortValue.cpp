#include "PresetPortValue.h"

#include "PortConversion.h"

#include <serd/serd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace halvorin::lv2 {
namespace {

// The exact inverse of the conversion, in double precision: where to start
// the search.
double inverseEstimate(const ControlPort& port, float setting)
{
    if (port.scale == PortScale::Direct)
        return static_cast<double>(setting);
    const double shown = shownFromSetting(port.setting, setting);
    return std::isfinite(shown) ? shown : static_cast<double>(port.minimum); // no signal: the floor
}

bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// How far, in floats, the search goes either way from the estimate.
constexpr int kSearchSteps = 1024;

} // namespace

std::optional<float> portValueFor(const ControlPort& port, float setting)
{
    const float estimate = static_cast<float>(inverseEstimate(port, setting));
    float below = estimate;
    float above = estimate;
    for (int step = 0; step <= kSearchSteps; ++step) {
        // Nearest first, so that the value written is the one closest to the
        // intended one.
        if (sameBits(settingValue(port, below), setting))
            return below;
        if (sameBits(settingValue(port, above), setting))
            return above;
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
    return std::nullopt;
}

std::string decimalText(float value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("a port value must be finite");
    char text[128];
    for (int decimals = 1; decimals <= 60; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
        // serd reads the numbers of the bundle's Turtle for lilv.
        if (sameBits(static_cast<float>(serd_strtod(text, nullptr)), value))
            return text;
    }
    throw std::logic_error("no decimal reads back as the value");
}

} // namespace halvorin::lv2
