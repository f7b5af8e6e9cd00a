#pragma once

#include "FastKernelJob.h"
#include "ReferenceKernel.h"
#include "ReverbModel.h"

#include <cstdint>

namespace halvorin {

// Makes and sizes the model's kernel scratch for the delays its init has just
// set; init calls it last. Allocates.
void prepareFastKernel(ReverbModel& model);

using SubBlockKernel = void (*)(FastKernelJob& job, int frames);

// The block operations, vectorised: the same bits as the reference kernel for
// every block, setting and sample rate. The block is cut into sub-blocks no
// longer than the shortest delay in force, each run by `subBlock`; what cannot
// be vectorised (the last 1-3 frames, delays shorter than 4 samples, buffers
// that overlap other than output c being input c) goes to the reference
// kernel, which continues from the same element state.
// `vectorStep` is the granularity at which `subBlock` moves windows. Returns
// whether a sample read (before the rewrite) or written was insane, for the
// non-finite guard.
bool fastProcess(BlockForm form, ReverbModel& model, float** inputs, float** outputs,
                       std::int32_t frames, SubBlockKernel subBlock, int vectorStep);

} // namespace halvorin
