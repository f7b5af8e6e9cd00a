/*
 * Converts settings between normalised and stored values by two switches that undo each other up
 * to rounding, except that Mode and Method read back as 0 or 1. Neither direction clamps.
 */
#include "Setting.h"

namespace halvorin {

float storedSetting(Setting setting, float value)
{
    switch (setting) {
    // Room size 0.5 is stored as 0.5 * 0.28 + 0.7 = 0.84.
    case Setting::RoomSize: return value * kScaleRoom + kOffsetRoom;
    case Setting::Damp: return value * kScaleDamp;
    case Setting::Wet: return value * kScaleWet;
    // Doubling is kScaleDry written out: a new value there needs this line and its inverse changed
    // too.
    case Setting::Dry: return value + value;
    case Setting::Scatter: return value * kScaleScatter;
    case Setting::Mode:
    case Setting::Width:
    case Setting::Method:
    case Setting::FrontBack:
    case Setting::LeftRight:
    case Setting::DownUp: return value;
    }
    return value;
}

float normalisedSetting(Setting setting, float stored)
{
    switch (setting) {
    case Setting::Mode:
    case Setting::Method: return stored >= kFreezeThreshold ? 1.0f : 0.0f; // NaN reads 0
    case Setting::RoomSize: return (stored - kOffsetRoom) / kScaleRoom;
    case Setting::Damp: return stored / kScaleDamp;
    case Setting::Wet: return stored / kScaleWet;
    case Setting::Dry: return stored * 0.5f;
    case Setting::Scatter: return stored + stored;
    case Setting::Width:
    case Setting::FrontBack:
    case Setting::LeftRight:
    case Setting::DownUp: return stored;
    }
    return stored;
}

} // namespace halvorin
