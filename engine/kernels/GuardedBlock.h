#pragma once

#include "BlockForm.h"

#include <cstdint>

namespace halvorin {

struct ReverbNetwork;

// One block operation on the network through the active kernel, in chunks
// guarded against non-finite audio (see GuardedBlock.cpp).
void processGuarded(BlockForm form, ReverbNetwork& network, float** inputs, float** outputs, std::int32_t frames);

} // namespace halvorin
