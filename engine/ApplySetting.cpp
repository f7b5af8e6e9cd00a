/*
 * Turns a setting chosen at run time into a call of the matching model setter.
 */
#include "ApplySetting.h"

#include "ReverbModel.h"

namespace halvorin {

void applySetting(ReverbModel& model, Setting setting, float value) noexcept
{
    // There is no default case: a value outside the listed enumerators leaves the model unchanged.
    // An exception leaving a setter would end the program, as this function is noexcept.
    switch (setting) {
    case Setting::Mode: model.setMode(value); break;
    case Setting::RoomSize: model.setRoomSize(value); break;
    case Setting::Damp: model.setDamp(value); break;
    case Setting::Width: model.setWidth(value); break;
    case Setting::Wet: model.setWet(value); break;
    case Setting::Dry: model.setDry(value); break;
    case Setting::Method: model.setMethod(value); break;
    case Setting::Scatter: model.setScatter(value); break;
    case Setting::FrontBack: model.setFrontBack(value); break;
    case Setting::LeftRight: model.setLeftRight(value); break;
    case Setting::DownUp: model.setDownUp(value); break;
    }
}

} // namespace halvorin
