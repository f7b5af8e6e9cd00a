#pragma once

#include "ReverbModel.h"
#include "SampleBits.h"

#include <cstdint>

namespace halvorin {

enum class BlockForm { Replace, Mix };

// The straightforward block operations: one frame at a time through every
// element in the order the design gives. Every faster path must match these
// to the last bit.
void referenceProcessReplace(ReverbModel& model, float** inputs, float** outputs, std::int32_t frames);
void referenceProcessMix(ReverbModel& model, float** inputs, float** outputs, std::int32_t frames);

// Either form, reporting the OR of the samples it read and wrote, as the
// vectorised kernels do.
SampleBits referenceProcess(BlockForm form, ReverbModel& model, float** inputs, float** outputs,
                            std::int32_t frames);

} // namespace halvorin
