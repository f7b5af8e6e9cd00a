#pragma once

#include "BlockForm.h"

#include <cstdint>

namespace halvorin {

class ReverbModel;

// One block operation of the model through the active kernel, in chunks
// guarded against non-finite audio (see GuardedBlock.cpp).
void processGuarded(BlockForm form, ReverbModel& model, float** inputs, float** outputs, std::int32_t frames);

} // namespace halvorin
