/*
 * Pins the delay building blocks of the reverb down to exact values: the conversion from
 * milliseconds to samples, the comb and allpass recurrences, the flushing of tiny values, and how
 * a delay line manages its storage. The filters are driven one sample at a time through process,
 * and the tests then look straight into their public state and delay buffers. A buffer must be set
 * before a delay is chosen or a sample processed. Comparisons are exact because the results are
 * expected bit for bit, not within a tolerance.
 */
#include "AllpassFilter.h"
#include "CombFilter.h"
#include "../common/BitsOf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace halvorin {
namespace {

using test::bitsOf;

TEST(DelaySamples, IsTheSinglePrecisionQuotientRoundedUp)
{
    // 25.31 ms at 44.1 samples per ms is about 1116.17, so the length becomes 1117.
    EXPECT_EQ(delaySamples(25.31f, 44100.0f), 1117u);
    EXPECT_EQ(delaySamples(37.236797f, 44100.0f), 1643u);
    // 33.81 + 0.5668 ms at 5207 Hz: exactly 179.0 in single precision,
    // where a double-precision evaluation would round up to 180.
    EXPECT_EQ(delaySamples(33.81f + 0.5668f, 5207.0f), 179u);
    // A zero, negative or NaN rate still gives one sample, so a line's length never becomes zero
    // through a bad rate.
    EXPECT_EQ(delaySamples(10.0f, 0.0f), 1u);
    EXPECT_EQ(delaySamples(10.0f, -44100.0f), 1u);
    EXPECT_EQ(delaySamples(10.0f, std::numeric_limits<float>::quiet_NaN()), 1u);
}

TEST(CombFilter, ImpulseReturnsAfterOneLengthAndIsFedBackLowpassed)
{
    CombFilter comb;
    comb.setBuffer(44100.0f, 16);
    comb.setDelay(0.25f, 44100.0f); // 11.025 samples -> 12
    const std::uint32_t length = comb.delayLine.length;
    ASSERT_EQ(length, 12u);
    comb.feedback = 0.84f;
    comb.damp1 = 0.2f;
    comb.damp2 = 0.8f;

    // Each call reads a slot before overwriting it, so the first 12 calls return the initial zeros
    // and the 13th returns the impulse stored at position 0.
    for (std::uint32_t i = 0; i < length; ++i)
        EXPECT_EQ(comb.process(i == 0 ? 1.0f : 0.0f), 0.0f) << i;
    EXPECT_EQ(comb.process(0.0f), 1.0f);
    // The store is output * damp2 + old store * damp1, here 1 * 0.8 + 0 * 0.2.
    EXPECT_EQ(comb.filterStore, 0.8f);
    // The value just written back, at the position before the current one.
    EXPECT_EQ(comb.delayLine.buffer[0], 0.8f * 0.84f);
}

TEST(AllpassFilter, ImpulseResponseHalvesEachRoundTrip)
{
    AllpassFilter allpass;
    allpass.setBuffer(44100.0f, 8);
    allpass.setDelay(0.1f, 44100.0f); // 4.41 samples -> 5
    allpass.feedback = 0.5f;
    const std::uint32_t length = allpass.delayLine.length;
    ASSERT_EQ(length, 5u);

    std::vector<float> response;
    for (std::uint32_t i = 0; i < 4 * length; ++i)
        response.push_back(allpass.process(i == 0 ? 1.0f : 0.0f));
    // The output is the delayed value minus the input, giving -1 at once. The slot then keeps
    // input + delayed * 0.5, so the echoes at samples 5, 10 and 15 are 1, 0.5 and 0.25.
    for (std::uint32_t i = 0; i < response.size(); ++i) {
        float expected = 0.0f;
        if (i == 0) expected = -1.0f;
        else if (i == length) expected = 1.0f;
        else if (i == 2 * length) expected = 0.5f;
        else if (i == 3 * length) expected = 0.25f;
        EXPECT_EQ(response[i], expected) << i;
    }
}

TEST(DelayElements, FlushSubnormalAndNegativeZeroReadsButPassNonFiniteValues)
{
    const float subnormal = std::numeric_limits<float>::denorm_min() * 3.0f;
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case { float stored; std::uint32_t expectedBits; };
    // Bits are compared because -0.0f == 0.0f would hide an unflushed sign. 1e-30f is small but
    // still normal, so it must survive the flush.
    const Case cases[] = {
        {subnormal, 0u}, {-subnormal, 0u}, {-0.0f, 0u},
        {infinity, bitsOf(infinity)}, {1e-30f, bitsOf(1e-30f)},
    };
    for (const Case& k : cases) {
        CombFilter comb;
        comb.setBuffer(44100.0f, 4);
        comb.damp2 = 1.0f;
        comb.delayLine.buffer[0] = k.stored;
        EXPECT_EQ(bitsOf(comb.process(0.0f)), k.expectedBits) << k.stored;
        EXPECT_EQ(bitsOf(comb.output), k.expectedBits) << k.stored;

        AllpassFilter allpass;
        allpass.setBuffer(44100.0f, 4);
        allpass.delayLine.buffer[0] = k.stored;
        allpass.process(0.0f);
        EXPECT_EQ(bitsOf(allpass.bufferOutput), k.expectedBits) << k.stored;
    }
}

TEST(CombFilter, FlushesASubnormalFilterStore)
{
    CombFilter comb;
    comb.setBuffer(44100.0f, 4);
    comb.damp1 = 0.5f;
    comb.damp2 = 0.5f;
    comb.filterStore = std::numeric_limits<float>::min(); // halves into a subnormal
    // The line is silent, so the new store is just min() * 0.5, which must end up as +0.
    comb.process(0.0f);
    EXPECT_EQ(bitsOf(comb.filterStore), 0u);
}

TEST(DelayLine, KeepsItsSamplesWhenGivenATailAndItsTailWhenItGrows)
{
    DelayLine line;
    line.setBuffer(4);
    for (std::uint32_t i = 0; i < 4; ++i)
        line.buffer[i] = static_cast<float>(i + 1);
    line.index = 2;
    line.setTail(3);
    EXPECT_EQ(line.tail, 3u);
    EXPECT_EQ(line.index, 2u);
    // Seven samples are the capacity of 4 plus the tail of 3, and the added tail starts at zero.
    for (std::uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(line.buffer[i], i < 4 ? static_cast<float>(i + 1) : 0.0f) << i;

    line.buffer[6] = 1.0f;
    line.clear();
    EXPECT_EQ(line.buffer[6], 0.0f) << "the tail is cleared too";

    line.setDelay(1.0f, 8000.0f); // 8 samples: new storage, the same tail
    EXPECT_EQ(line.capacity, 8u);
    EXPECT_EQ(line.tail, 3u);
    line.buffer[10] = 1.0f; // the last sample of the tail is there
    line.setBuffer(2);
    EXPECT_EQ(line.tail, 0u) << "new storage without a tail unless asked";
}

TEST(DelayLine, GrowsWhenTheDelayExceedsTheCapacityAndClearsEverySample)
{
    DelayLine line;
    line.setBuffer(4);
    line.index = 3;
    // Position 3 still lies inside the longer line, so growing keeps it.
    line.setDelay(1.0f, 8000.0f); // 8 samples
    EXPECT_EQ(line.capacity, 8u);
    EXPECT_EQ(line.length, 8u);
    EXPECT_EQ(line.index, 3u);
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(line.buffer[i], 0.0f);

    line.setDelay(0.25f, 8000.0f); // 2 samples: the position falls back to 0
    EXPECT_EQ(line.capacity, 8u);
    EXPECT_EQ(line.length, 2u);
    EXPECT_EQ(line.index, 0u);

    // Fills the whole capacity while the length is only 2, so a clear that stopped at the length
    // would leave old samples for a later, longer delay to replay.
    for (std::uint32_t i = 0; i < 8; ++i)
        line.buffer[i] = 1.0f;
    line.index = 1;
    line.clear();
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(line.buffer[i], 0.0f) << "beyond the length too";
    EXPECT_EQ(line.index, 1u);
}

} // namespace
} // namespace halvorin
