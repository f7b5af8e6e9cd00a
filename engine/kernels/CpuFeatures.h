#pragma once

namespace halvorin {

// What the processor and the operating system together let this process use.
// AVX needs both the instruction set (cpuid) and the operating system saving
// the YMM registers on a context switch (OSXSAVE, then XCR0 bits 1 and 2);
// AVX-512F (cpuid leaf 7) needs the OS to save the mask registers and all of
// the ZMM registers as well (XCR0 bits 5, 6 and 7).
struct CpuFeatures {
    bool sse2 = false;
    bool avx = false;
    bool avx512 = false;
};

// Asks the processor; costs a few hundred cycles (more under a hypervisor), so
// callers ask once and keep the answer.
CpuFeatures detectCpuFeatures();

} // namespace halvorin
