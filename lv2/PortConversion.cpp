/*
 * Maps a port's value to the setting's normalised one.
 */
#include "PortConversion.h"

namespace halvorin::lv2 {

float settingValue(const ControlPort& port, float portValue) noexcept
{
    if (port.scale == PortScale::Direct)
        return portValue;
    // Without this, -70 dB would still be a gain of about 0.0003.
    if (settingScale(port.setting).shownAs == ShownAs::Decibel && portValue <= kLevelFloorDb)
        return 0.0f;
    return settingFromShown(port.setting, static_cast<double>(portValue));
}

} // namespace halvorin::lv2
