// Memory of the effect object as the host's process sees it: the plug-in
// library loaded with dlopen allocates through the counting allocation
// functions this executable exports (CountedAllocation).

#include "PluginHost.h"

#include "CountedAllocation.h"

#include <gtest/gtest.h>


namespace halvorin::test {
namespace {

TEST(Memory, HostWithoutVersionCreatesNothing)
{
    const VstPluginMainProc entry = pluginEntry();
    AllocationWatch watch;
    EXPECT_EQ(entry(absentHostCallback), nullptr);
    watch.stop();
    EXPECT_EQ(allocationCount(), 0);
}

TEST(Memory, CloseReleasesEverything)
{
    const VstPluginMainProc entry = pluginEntry();
    AllocationWatch watch;
    AEffect* effect = entry(hostCallback);
    ASSERT_NE(effect, nullptr);
    // The object, its 48 delay lines and the junction's work row at least.
    EXPECT_GE(liveAllocations(), 50);
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    watch.stop();
    EXPECT_EQ(liveAllocations(), 0);
}

TEST(Memory, EveryFailedAllocationGivesNullAndLeaksNothing)
{
    const VstPluginMainProc entry = pluginEntry();
    long failures = 0;
    for (long failAt = 0;; ++failAt) {
        AllocationWatch watch(failAt);
        AEffect* effect = entry(hostCallback);
        const bool failureHappened = allocationCount() > failAt;
        if (!failureHappened) {
            // Past the last allocation: construction succeeded.
            ASSERT_NE(effect, nullptr);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            watch.stop();
            EXPECT_EQ(liveAllocations(), 0);
            break;
        }
        watch.stop();
        EXPECT_EQ(effect, nullptr) << "allocation " << failAt << " failed";
        EXPECT_EQ(liveAllocations(), 0) << "allocation " << failAt << " failed";
        ++failures;
        ASSERT_LT(failAt, 10000) << "construction never completes";
    }
    EXPECT_GE(failures, 50) << "the object, its delay lines and work row each failed once";
}

} // namespace
} // namespace halvorin::test
