#pragma once

#include "ReferenceKernel.h"
#include "ReverbModel.h"

#include <cstdint>

namespace halvorin {

// The implementations of the block operations. All give the same bits; they
// differ only in speed.
enum class KernelPath {
    Automatic, // the fastest the machine supports: what the plug-in always uses
    Reference, // one frame at a time through the element objects
    Sse2,      // vectorised, four lanes; every x86-64 processor
    Avx,       // vectorised, eight lanes where it pays; needs AVX and OS support
};

const char* kernelPathName(KernelPath path);

// Whether this machine can run the path (Automatic and Reference always can).
bool kernelPathAvailable(KernelPath path);

// For tests and benchmarks only: forces one path for every model in the
// process, or returns false and changes nothing when the machine cannot run
// it. Not to be called while any block is being processed.
bool setKernelOverride(KernelPath path);

// The path that block operations take now: the override, or the best one
// found by asking the processor once, when the library was loaded.
KernelPath activeKernelPath();

// One chunk of a block operation, through the active path. Returns whether a
// sample it read (before the rewrite) or wrote was insane.
bool runBlockKernel(BlockForm form, ReverbModel& model, float** inputs, float** outputs,
                          std::int32_t frames);

} // namespace halvorin
