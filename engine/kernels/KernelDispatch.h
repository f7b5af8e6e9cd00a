#pragma once

#include "KernelPaths.h"
#include "ReferenceKernel.h"
#include "ReverbNetwork.h"

#include <cstdint>
#include <vector>

namespace halvorin {

const char* kernelPathName(KernelPath path);

// Whether this machine can run the path (Automatic and Reference always can).
bool kernelPathAvailable(KernelPath path);

// The paths of the table that this machine runs, slowest first (the
// reference path first of all). Allocates: for tests and benchmarks.
std::vector<KernelPath> pathsOfThisMachine();

// For tests and benchmarks only: forces one path for every model in the
// process, or returns false and changes nothing when the machine cannot run
// it. Not to be called while any block is being processed.
bool setKernelOverride(KernelPath path);

// The path that block operations take now: the override, or the best one
// found by asking the processor once, when the library was loaded.
KernelPath activeKernelPath();

// One chunk of a block operation, through the active path. Returns whether a
// sample it read (before the rewrite) or wrote was insane.
bool runBlockKernel(BlockForm form, ReverbNetwork& network, float** inputs, float** outputs, std::int32_t frames);

} // namespace halvorin
