#pragma once

#include "FastKernelJob.h"
#include "ReferenceKernel.h"
#include "ReverbNetwork.h"

#include <cstdint>

namespace halvorin {

using SubBlockKernel = void (*)(FastKernelJob& job, int frames);

// The block operations, vectorised: the same bits as the reference kernel for
// every block, setting and sample rate. The block is cut into sub-blocks no
// longer than the shortest delay in force, each run by `subBlock`; what cannot
// be vectorised goes to the reference kernel, which continues from the same
// element state: the last 1-3 frames of a block, every block when the delays
// or the scratch budget left no room for a sub-block (KernelScratch), when the
// junction does not mix exactly the four channels, or when buffers overlap
// other than output c being input c. Returns whether a sample read (before
// the rewrite) or written was insane, for the non-finite guard.
bool fastProcess(BlockForm form, ReverbNetwork& network, float** inputs, float** outputs, std::int32_t frames,
                 SubBlockKernel subBlock);

} // namespace halvorin
