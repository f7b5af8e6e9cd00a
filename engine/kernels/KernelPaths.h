#pragma once

#include "CpuFeatures.h"
#include "FastKernel.h"

#include <span>

namespace halvorin {

// The implementations of the block operations. All give the same bits; they
// differ only in speed.
enum class KernelPath {
    Automatic, // the fastest the machine supports: what the plug-in always uses
    Reference, // one frame at a time through the element objects
    Sse2,      // vectorised, four lanes; every x86-64 processor
    Avx,       // vectorised, eight lanes where it pays; needs AVX and OS support
    Avx512,    // vectorised, sixteen lanes where it pays; needs AVX-512F and OS support
};

// One row of the table of kernel paths: everything the dispatch, the tests,
// the benchmarks and the build's check of the instruction-set specific
// objects need to know of a path.
struct KernelPathRow {
    KernelPath path;
    const char* name;
    bool (*runsOn)(const CpuFeatures& cpu);
    SubBlockKernel subBlock; // null for the reference path, which has none
    const char* entry;       // the sub-block's function name in namespace halvorin
};

// Every path but Automatic, slowest first: the dispatch takes the last one
// that the machine runs.
std::span<const KernelPathRow> kernelPaths();

} // namespace halvorin
