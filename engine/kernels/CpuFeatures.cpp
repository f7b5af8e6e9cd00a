/*
 * Works out which vector instruction sets are usable by combining the processor's cpuid flags with
 * the register state the operating system has enabled in XCR0. Each level requires the one before
 * it, so detection returns early and leaves the remaining flags false. The order matters: XCR0 is
 * read only once OSXSAVE has been seen.
 */
#include "CpuFeatures.h"

#include <cstdint>

#include <cpuid.h>

namespace halvorin {
namespace {

constexpr std::uint32_t kEdxSse2 = 1u << 26;
constexpr std::uint32_t kEcxOsxsave = 1u << 27;
constexpr std::uint32_t kEcxAvx = 1u << 28;
constexpr std::uint32_t kLeaf7EbxAvx512f = 1u << 16;
constexpr std::uint64_t kXcr0XmmYmm = 0x6;      // SSE and AVX state enabled by the OS
constexpr std::uint64_t kXcr0Avx512 = 0x6 | 0xe0; // and the opmask, ZMM0-15 upper and ZMM16-31 state

struct CpuidLeaf1 {
    bool present = false;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

CpuidLeaf1 readCpuidLeaf1()
{
    CpuidLeaf1 leaf;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A return of 0 means the leaf is not supported, so present stays false.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return leaf;
    leaf.ecx = ecx;
    leaf.edx = edx;
    leaf.present = true;
    return leaf;
}

bool cpuidLeaf7HasAvx512f()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ebx & kLeaf7EbxAvx512f) != 0;
}

// Only valid when cpuid reports OSXSAVE; otherwise the instruction faults.
std::uint64_t readXcr0()
{
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

} // namespace

CpuFeatures detectCpuFeatures()
{
    CpuFeatures features;
    const CpuidLeaf1 leaf = readCpuidLeaf1();
    if (!leaf.present)
        return features;
    features.sse2 = (leaf.edx & kEdxSse2) != 0;
    const bool osSavesExtendedState = (leaf.ecx & kEcxOsxsave) != 0;
    if (!features.sse2 || !osSavesExtendedState || (leaf.ecx & kEcxAvx) == 0)
        return features;
    const std::uint64_t xcr0 = readXcr0();
    // Both bits must be set: XCR0 = 0x7 masks to 0x6 and passes, 0x3 masks to 0x2 and fails.
    features.avx = (xcr0 & kXcr0XmmYmm) == kXcr0XmmYmm;
    features.avx512 = features.avx && cpuidLeaf7HasAvx512f() && (xcr0 & kXcr0Avx512) == kXcr0Avx512;
    return features;
}

} // namespace halvorin
