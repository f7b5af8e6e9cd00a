#include "PortConversion.h"

#include <cmath>

namespace halvorin::lv2 {

float settingValue(const ControlPort& port, float portValue) noexcept
{
    switch (port.scale) {
    case PortScale::Direct: return portValue;
    case PortScale::Percent: return portValue / 100.0f;
    case PortScale::Decibel:
        if (portValue <= kLevelFloorDb)
            return 0.0f;
        return std::pow(10.0f, portValue / 20.0f) / port.gainScale;
    case PortScale::Scatter: return portValue / 0.5f;
    case PortScale::Position: return (portValue + 100.0f) / 200.0f;
    }
    return portValue;
}

} // namespace halvorin::lv2
