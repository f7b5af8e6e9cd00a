#pragma once

#include "BlockForm.h"
#include "ReverbNetwork.h"
#include "SampleScreen.h"

#include <cstdint>

namespace halvorin {

// The straightforward block operations: one frame at a time through every
// element in the order the design gives. Every faster path must match them
// to the last bit. Returns whether a sample it read from the inputs (before
// rewriting them) or wrote to the outputs was insane, as the vectorised
// kernels do.
bool referenceProcess(BlockForm form, ReverbNetwork& network, float** inputs, float** outputs, std::int32_t frames);

} // namespace halvorin
