/*
 * Keeps the table of kernel paths as a compile-time constant, so the span handed out never dangles
 * and is already complete when initialisers in other files walk it at load time, whatever their
 * order.
 */
#include "KernelPaths.h"

namespace halvorin {
namespace {

constexpr KernelPathRow kRows[] = {
    {KernelPath::Reference, "reference", [](const CpuFeatures&) { return true; }, nullptr, nullptr},
    {KernelPath::Sse2, "sse2", [](const CpuFeatures& cpu) { return cpu.sse2; }, processSubBlockSse2,
     "processSubBlockSse2"},
    {KernelPath::Avx, "avx", [](const CpuFeatures& cpu) { return cpu.avx; }, processSubBlockAvx,
     "processSubBlockAvx"},
    {KernelPath::Avx512, "avx512", [](const CpuFeatures& cpu) { return cpu.avx512; }, processSubBlockAvx512,
     "processSubBlockAvx512"},
};

} // namespace

std::span<const KernelPathRow> kernelPaths()
{
    return kRows;
}

} // namespace halvorin
