// The eleven parameters as a host sees them: names, labels, readbacks and
// value displays.

#include "ExpectedParameters.h"
#include "PluginHost.h"

#include "ReverbModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace halvorin::test {
namespace {

// The loops below index the expected table up to the plug-in's count, so a shorter table would be
// read past its end; this stops the build instead.
static_assert(expected::kParameterCount == kParameterCount, "the expected table covers every parameter");

// text() also checks that each reply ends in a NUL and that nothing is written behind it.
TEST(Parameters, NamesAndLabels)
{
    PluginInstance plugin;
    for (VstInt32 i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(plugin.text(effGetParamName, i), expected::kParameters[i].name) << i;
        EXPECT_EQ(plugin.text(effGetParamLabel, i), expected::kParameters[i].label) << i;
    }
}

// Readbacks are compared by their bits, so a difference in the last place, or between 0.0 and
// -0.0, fails.
TEST(Parameters, ReadbacksAndDisplaysAfterConstruction)
{
    PluginInstance plugin;
    for (VstInt32 i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(bitsOf(plugin.get(i)), bitsOf(expected::kParameters[i].defaultReadback))
            << i << ": " << plugin.get(i);
        EXPECT_EQ(plugin.display(i), expected::kParameters[i].defaultDisplay) << i;
    }
}

TEST(Parameters, ReadbacksAfterConstructionAreTheModelDefaults)
{
    auto model = std::make_unique<ReverbModel>();
    model->init(44100.0f);
    // The getters stand in parameter order, since element i is compared with the host's parameter
    // i. A new or moved parameter has to be moved here too.
    const float defaults[kParameterCount] = {
        model->getMode(), model->getRoomSize(), model->getDamp(), model->getWidth(),
        model->getWet(), model->getDry(), model->getMethod(), model->getScatter(),
        model->getFrontBack(), model->getLeftRight(), model->getDownUp()};
    PluginInstance plugin;
    for (VstInt32 i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(bitsOf(plugin.get(i)), bitsOf(defaults[i])) << i;
}

// A host value and what it reads back and displays.
using SetCase = expected::DisplayCase;

// Read back at once, with no block processed in between: a host may ask from
// inside its automation handler.
void expectReadback(PluginInstance& plugin, const SetCase& c)
{
    plugin.set(c.index, c.value);
    // A case without a readback checks just the display.
    if (c.readback) {
        EXPECT_EQ(bitsOf(plugin.get(c.index)), bitsOf(*c.readback))
            << "index " << c.index << " value " << c.value << " reads " << plugin.get(c.index);
    }
    EXPECT_EQ(plugin.display(c.index), c.display) << "index " << c.index << " value " << c.value;
}

// One instance takes the whole table in order, so a case starts from the values that earlier cases
// left behind.
TEST(Parameters, SetReadBackAndDisplay)
{
    PluginInstance plugin;
    for (const SetCase& c : expected::kDisplayCases)
        expectReadback(plugin, c);
}

// The order of the rows matters: a NaN row expects what the row before it left. Room size 1.5 is
// clamped to 1 and reads 1.0000001, and the NaN after it must still read 1.0000001. Wet level 40
// is clamped to 1 and shows 9.54, the decibels of a gain of 3.
TEST(Parameters, HostValuesAreClampedAndNaNIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const SetCase cases[] = {
        {kRoomSize, 1.5f, 1.0000001f, "0.98"},
        {kRoomSize, nan, 1.0000001f, "0.98"}, // the previous value stays
        {kRoomSize, -0.5f, 0.0f, "0.69"},
        {kRoomSize, infinity, 1.0000001f, "0.98"},
        {kRoomSize, -infinity, 0.0f, "0.69"},
        {kWetLevel, 40.0f, 1.0f, "9.54"},
        {kWetLevel, -1.0f, 0.0f, "-oo"},
        {kDamping, 2.0f, 1.0f, "100"},
        {kBackFront, -3.0f, 0.0f, "-100"},
        {kBackFront, nan, 0.0f, "-100"},
        {kMode, 0.8f, 1.0f, "Freeze"},
        {kMode, nan, 1.0f, "Freeze"},
    };
    PluginInstance plugin;
    for (const SetCase& c : cases)
        expectReadback(plugin, c);
}

// The displays put the feedback at 0.7 for host value 0 and 0.98 for 1; the same line carried on
// to 5 gives 0.7 + 5 * 0.28 = 2.1.
TEST(Parameters, OutOfRangeRoomSizeSoundsLikeTheLargestRoom)
{
    // Unclamped, 5.0 would give the combs a feedback of 2.1: the output
    // would grow without bound.
    PluginInstance clamped;
    PluginInstance largest;
    clamped.set(kRoomSize, 5.0f);
    largest.set(kRoomSize, 1.0f);
    // The 40 blocks make 20480 frames, which gives the feedback time to act. Both instances carry
    // their state from block to block, and the seed changes so that the blocks differ.
    for (std::uint32_t block = 0; block < 40; ++block) {
        AudioBlock input = noiseBlock(512, block);
        // processReplacing rewrites its inputs, so the second instance needs a copy made before
        // the first call.
        AudioBlock inputCopy = input;
        AudioBlock out1(512);
        AudioBlock out2(512);
        clamped.effect()->processReplacing(clamped.effect(), input.pointers.data(), out1.pointers.data(), 512);
        largest.effect()->processReplacing(largest.effect(), inputCopy.pointers.data(), out2.pointers.data(), 512);
        std::string difference;
        // ASSERT stops at the first differing block, because the later ones start from states that
        // have already parted.
        ASSERT_TRUE(sameBits(out1, out2, &difference)) << "block " << block << ": " << difference;
    }
}

// 11 is the first number past the last parameter, and the two integer limits catch index
// arithmetic that overflows.
TEST(Parameters, InvalidIndicesChangeAndWriteNothing)
{
    PluginInstance plugin;
    float before[kParameterCount];
    for (VstInt32 i = 0; i < kParameterCount; ++i)
        before[i] = plugin.get(i);

    for (VstInt32 index : {11, -1, 12, 255, std::numeric_limits<VstInt32>::min(),
                           std::numeric_limits<VstInt32>::max()}) {
        plugin.set(index, 0.9f);
        EXPECT_EQ(bitsOf(plugin.get(index)), bitsOf(0.0f)) << index;
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            char buffer[kTextBufferSize];
            std::memset(buffer, kTextMarker, sizeof buffer);
            EXPECT_EQ(plugin.dispatch(opcode, index, 0, buffer), 0);
            // The count equals the buffer size only if no byte was written, not even a NUL for an
            // empty text.
            EXPECT_EQ(std::count(buffer, buffer + sizeof buffer, kTextMarker),
                      static_cast<std::ptrdiff_t>(sizeof buffer))
                << "opcode " << opcode << " index " << index;
        }
    }
    // A set with a bad index could have landed on another parameter, so the complete set of
    // readbacks is compared with the values taken before.
    for (VstInt32 i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(bitsOf(plugin.get(i)), bitsOf(before[i])) << i;
}

} // namespace
} // namespace halvorin::test
