// Memory of the effect object as the host's process sees it. This executable
// replaces the global allocation functions, and exports them, so that the
// plug-in library loaded with dlopen allocates through them: they count what
// is live and can fail one chosen allocation.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

bool counting = false;
long liveAllocations = 0;
long allocationCount = 0;
long failAtAllocation = -1; // the index, counted while counting, that fails

void* allocate(std::size_t size)
{
    if (counting) {
        if (allocationCount++ == failAtAllocation)
            return nullptr;
    }
    void* storage = std::malloc(size != 0 ? size : 1);
    if (storage != nullptr && counting)
        ++liveAllocations;
    return storage;
}

void release(void* storage) noexcept
{
    if (storage != nullptr && counting)
        --liveAllocations;
    std::free(storage);
}

// Counts and fails allocations made between construction and destruction.
class AllocationWatch {
public:
    explicit AllocationWatch(long failAt = -1)
    {
        liveAllocations = 0;
        allocationCount = 0;
        failAtAllocation = failAt;
        counting = true;
    }
    ~AllocationWatch() { stop(); }
    void stop()
    {
        counting = false;
        failAtAllocation = -1;
    }
};

} // namespace

void* operator new(std::size_t size)
{
    if (void* storage = allocate(size))
        return storage;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* storage = allocate(size))
        return storage;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* storage) noexcept { release(storage); }
void operator delete[](void* storage) noexcept { release(storage); }
void operator delete(void* storage, std::size_t) noexcept { release(storage); }
void operator delete[](void* storage, std::size_t) noexcept { release(storage); }
void operator delete(void* storage, const std::nothrow_t&) noexcept { release(storage); }
void operator delete[](void* storage, const std::nothrow_t&) noexcept { release(storage); }

namespace halvorin::test {
namespace {

TEST(Memory, HostWithoutVersionCreatesNothing)
{
    const VstPluginMainProc entry = pluginEntry();
    AllocationWatch watch;
    EXPECT_EQ(entry(absentHostCallback), nullptr);
    watch.stop();
    EXPECT_EQ(allocationCount, 0);
}

TEST(Memory, CloseReleasesEverything)
{
    const VstPluginMainProc entry = pluginEntry();
    AllocationWatch watch;
    AEffect* effect = entry(hostCallback);
    ASSERT_NE(effect, nullptr);
    // The object, its 48 delay lines and the junction's work row at least.
    EXPECT_GE(liveAllocations, 50);
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    watch.stop();
    EXPECT_EQ(liveAllocations, 0);
}

TEST(Memory, EveryFailedAllocationGivesNullAndLeaksNothing)
{
    const VstPluginMainProc entry = pluginEntry();
    long failures = 0;
    for (long failAt = 0;; ++failAt) {
        AllocationWatch watch(failAt);
        AEffect* effect = entry(hostCallback);
        const bool failureHappened = allocationCount > failAt;
        if (!failureHappened) {
            // Past the last allocation: construction succeeded.
            ASSERT_NE(effect, nullptr);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            watch.stop();
            EXPECT_EQ(liveAllocations, 0);
            break;
        }
        watch.stop();
        EXPECT_EQ(effect, nullptr) << "allocation " << failAt << " failed";
        EXPECT_EQ(liveAllocations, 0) << "allocation " << failAt << " failed";
        ++failures;
        ASSERT_LT(failAt, 10000) << "construction never completes";
    }
    EXPECT_GE(failures, 50) << "the object, its delay lines and work row each failed once";
}

} // namespace
} // namespace halvorin::test
