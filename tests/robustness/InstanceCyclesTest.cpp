// A host that opens and closes the effect over and over (a session that
// rescans plug-ins, or a project with effects switched in and out) must get
// all of its memory back. LeakSanitizer in the address-sanitizer run finds any
// block never freed; this test also sees memory that is held and freed only
// at exit, and pages that stay resident.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define HALVORIN_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVORIN_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(HALVORIN_UNDER_ADDRESS_SANITIZER)
// The sanitizer's own count of live heap bytes (its allocator replaces the
// C library's, whose statistics then say nothing).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace halvorin::test {
namespace {

constexpr int kCycles = 10000;
constexpr std::int32_t kFrames = 64;

// Bytes the program holds on the heap right now.
std::size_t heapInUse()
{
#if defined(HALVORIN_UNDER_ADDRESS_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks and separately mapped ones
#endif
}

std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t totalPages = 0;
    std::size_t residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Create, resume, process a block through each entry, suspend, close.
void openProcessClose(std::uint32_t seed)
{
    PluginInstance plugin;
    AEffect* effect = plugin.effect();
    plugin.resume();
    AudioBlock input = noiseBlock(kFrames, seed);
    AudioBlock output(kFrames);
    effect->processReplacing(effect, input.pointers.data(), output.pointers.data(), kFrames);
    effect->process(effect, input.pointers.data(), output.pointers.data(), kFrames);
    plugin.suspend();
    ASSERT_EQ(plugin.close(), 1);
}

TEST(InstanceCycles, TenThousandOpenProcessCloseCyclesGiveTheMemoryBack)
{
    // The first cycles load the library and let the allocator settle.
    for (std::uint32_t seed = 0; seed < 16; ++seed)
        openProcessClose(seed);
    const std::size_t heapBefore = heapInUse();
    const std::size_t residentBefore = residentBytes();

    for (std::uint32_t seed = 0; seed < kCycles; ++seed) {
        openProcessClose(seed);
        if (HasFatalFailure())
            return;
    }

    const std::size_t heapAfter = heapInUse();
    const std::size_t residentAfter = residentBytes();
    std::printf("heap in use %zu -> %zu bytes, resident %zu -> %zu KiB over %d cycles\n", heapBefore,
                heapAfter, residentBefore / 1024, residentAfter / 1024, kCycles);
    // One effect holds about 250 KiB; a leak of even a few bytes a cycle
    // would show here.
    EXPECT_LE(heapAfter, heapBefore + 16 * 1024);
#if !defined(HALVORIN_UNDER_ADDRESS_SANITIZER)
    // The address sanitizer keeps freed memory in quarantine, so resident
    // size only means something without it.
    EXPECT_LE(residentAfter, residentBefore + 16 * 1024 * 1024);
#endif
}

} // namespace
} // namespace halvorin::test
