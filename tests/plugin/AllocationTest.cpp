// Memory of the effect object as the host's process sees it: the plug-in
// library loaded with dlopen allocates through the counting allocation
// functions this executable exports (CountedAllocation).

#include "PluginHost.h"

#include "CountedAllocation.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <limits>
#include <vector>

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

// What a host does with a running instance, block after block: process
// through both entries (in place and apart, odd sizes, 0 frames, loud and
// with a NaN), automate every parameter, ask for every text, rename the
// program, suspend and resume, freeze and thaw. None of it may allocate.
// Everything the test itself needs is made before counting starts, and
// nothing is checked while counting: a failed check would allocate its
// message.
TEST(Memory, NothingAllocatesAfterResume)
{
    PluginInstance plugin;
    plugin.resume();
    constexpr std::int32_t kSizes[] = {512, 1, 3, 0, 7, 257, 1003, 4096};
    constexpr std::size_t kCount = std::size(kSizes);
    std::vector<AudioBlock> inputs, outputs;
    for (std::size_t i = 0; i < kCount; ++i) {
        inputs.push_back(noiseBlock(kSizes[i], static_cast<std::uint32_t>(i + 1)));
        outputs.push_back(noiseBlock(kSizes[i], static_cast<std::uint32_t>(i + 100)));
    }
    inputs[6].channels[1][500] = 3.0e38f; // the guard's search and recovery
    inputs[7].channels[2][900] = std::numeric_limits<float>::quiet_NaN();
    std::array<double*, 4> doubles{};
    char text[kTextBufferSize];
    AEffect* const effect = plugin.effect();
    float sink = 0.0f;

    const auto processEverything = [&] {
        for (std::size_t i = 0; i < kCount; ++i) {
            AudioBlock& in = inputs[i];
            AudioBlock& out = outputs[i];
            effect->processReplacing(effect, in.pointers.data(), out.pointers.data(), kSizes[i]);
            effect->process(effect, in.pointers.data(), out.pointers.data(), kSizes[i]);
            effect->processReplacing(effect, in.pointers.data(), in.pointers.data(), kSizes[i]);
            effect->process(effect, in.pointers.data(), in.pointers.data(), kSizes[i]);
        }
        effect->processDoubleReplacing(effect, doubles.data(), doubles.data(), 0);
    };

    AllocationWatch watch;
    for (VstInt32 index = 0; index < kParameterCount; ++index) {
        for (float value : {0.0f, 0.37f, 1.0f}) {
            effect->setParameter(effect, index, value);
            sink += effect->getParameter(effect, index);
            for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
                plugin.dispatch(opcode, index, 0, text);
            processEverything();
        }
    }
    plugin.dispatch(effGetProgramName, 0, 0, text);
    char name[] = "Hall for the strings";
    plugin.dispatch(effSetProgramName, 0, 0, name);
    plugin.dispatch(effGetProgramName, 0, 0, text);
    for (float mode : {1.0f, 0.0f}) {
        effect->setParameter(effect, kMode, mode);
        processEverything();
        plugin.suspend();
        plugin.resume();
        processEverything();
    }
    watch.stop();

    EXPECT_EQ(allocationCount(), 0);
    EXPECT_EQ(liveAllocations(), 0);
    EXPECT_GT(sink, 0.0f);
}

} // namespace
} // namespace halvorin::test
