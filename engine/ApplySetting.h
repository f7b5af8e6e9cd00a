#pragma once

#include "Setting.h"

namespace halvorin {

class ReverbModel;

// Calls the model's setter for one setting with the normalised value as it is.
void applySetting(ReverbModel& model, Setting setting, float value) noexcept;

} // namespace halvorin
