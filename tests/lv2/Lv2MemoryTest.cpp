// Memory of an LV2 instance as the host's process sees it: the plug-in
// library that lilv loads allocates through the counting allocation
// functions this executable exports (CountedAllocation).

#include "Lv2Host.h"

#include "CountedAllocation.h"

#include <gtest/gtest.h>

#include <array>

namespace halvorin::test {
namespace {

// Lets allocation 0 fail, then 1, and so on, with a fresh instantiation each time, until one
// completes without reaching the failing allocation. That last round must give an instance; each
// earlier one must give none and leave no memory behind.
TEST(Lv2Memory, EveryFailedAllocationGivesNoInstanceAndLeaksNothing)
{
    // Fetched before any watch begins, so that loading the world is not counted.
    const LilvPlugin* plugin = lv2World().plugin();
    long failures = 0;
    for (long failAt = 0;; ++failAt) {
        AllocationWatch watch(failAt);
        LilvInstance* instance = lilv_plugin_instantiate(plugin, 48000.0, nullptr);
        // Allocations are numbered from 0: failAt 3 is reached once the count is at least 4.
        const bool failureHappened = allocationCount() > failAt;
        if (!failureHappened) {
            ASSERT_NE(instance, nullptr);
            lilv_instance_free(instance);
            watch.stop();
            EXPECT_EQ(liveAllocations(), 0);
            break;
        }
        watch.stop();
        EXPECT_EQ(instance, nullptr) << "allocation " << failAt << " failed";
        EXPECT_EQ(liveAllocations(), 0) << "allocation " << failAt << " failed";
        // Freed only after the checks, so that an unexpected instance still shows up in the live
        // count.
        if (instance != nullptr)
            lilv_instance_free(instance);
        ++failures;
        ASSERT_LT(failAt, 10000) << "instantiation never completes";
    }
    // With N allocations, the rounds 0 to N - 1 fail, so failures equals N: 1 + 48 = 49 at least.
    EXPECT_GE(failures, 49) << "the instance and its 48 delay lines each failed once";
}

// Takes one instance through runs, control changes, a restart and tuning switches under a single
// watch. All buffers are set up and connected beforehand, so what is counted comes from the calls
// to the plug-in.
TEST(Lv2Memory, RunAndControlChangesAllocateNothing)
{
    LilvInstance* instance = lilv_plugin_instantiate(lv2World().plugin(), 48000.0, nullptr);
    ASSERT_NE(instance, nullptr);
    constexpr std::uint32_t kFrames = 3000;
    static std::array<std::array<float, kFrames>, 8> audio{};
    std::array<float, 11> controls = {0, 0.5f, 50, 100, 0, -70, 1, 0.5f, 0, 0, 0};
    for (std::uint32_t port = 0; port < 8; ++port)
        lilv_instance_connect_port(instance, port, audio[port].data());
    // The ports keep pointing at these elements, so the assignments below reach the plug-in
    // without connecting again. The eleven controls take ports 8 to 18, which leaves port 19 for
    // the tuning.
    for (std::uint32_t i = 0; i < controls.size(); ++i)
        lilv_instance_connect_port(instance, 8 + i, &controls[i]);
    float tuning = 0;
    lilv_instance_connect_port(instance, 8 + controls.size(), &tuning);
    // A ramp from 0 to 0.99, repeated every 100 frames, on the first and last input; the other two
    // stay silent.
    for (std::size_t i = 0; i < kFrames; ++i)
        audio[0][i] = audio[3][i] = static_cast<float>(i % 100) * 0.01f;

    AllocationWatch watch;
    lilv_instance_activate(instance);
    lilv_instance_run(instance, kFrames);
    // Every control to another value, then freeze and back.
    controls = {0, 0.9f, 20, 40, -6, -3, 0, 0.2f, 50, -50, 30};
    lilv_instance_run(instance, kFrames);
    controls[0] = 1;
    lilv_instance_run(instance, 1);
    // The restart comes while the freeze is still on, so activation is covered in that state too.
    lilv_instance_deactivate(instance);
    lilv_instance_activate(instance);
    controls[0] = 0;
    lilv_instance_run(instance, kFrames);
    // The tuning to the host's rate and back, each switch in a run.
    tuning = 1;
    lilv_instance_run(instance, kFrames);
    tuning = 0;
    lilv_instance_run(instance, kFrames);
    lilv_instance_deactivate(instance);
    watch.stop();
    EXPECT_EQ(allocationCount(), 0);
    lilv_instance_free(instance);
}

} // namespace
} // namespace halvorin::test
