/*
 * Checks the two four-channel mixers by exact comparison, with no tolerance; the table inputs are
 * small integers or binary fractions, so their arithmetic does not round. ScatterJunction is
 * checked as a matrix and across a change of size. DirectionalWeighting is checked first in the
 * gains it derives from an axis value, then in the frame those gains produce.
 */
#include "ChannelMixers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace halvorin {
namespace {

using Frame = std::array<float, 4>;

Frame junctionOf(float coefficient, Frame frame)
{
    ScatterJunction junction;
    junction.setCoefficient(coefficient);
    junction.apply(frame.data());
    return frame;
}

// Each output is its input minus c times the sum of the frame. For c = 0.5 and four ones that is 1
// - 0.5 * 4 = -1; for c = 0.25 it is 0. {1, -1, 0, 0} sums to 0 and so passes unchanged.
TEST(ScatterJunction, MixesAsTheMatrixWithOneMinusCOnTheDiagonal)
{
    struct Case { float c; Frame in, out; };
    const Case cases[] = {
        {0.0f, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0.0f, {-0.5f, 0.25f, 7, -3}, {-0.5f, 0.25f, 7, -3}},
        {0.5f, {1, 0, 0, 0}, {0.5f, -0.5f, -0.5f, -0.5f}},
        {0.5f, {1, 1, 1, 1}, {-1, -1, -1, -1}},
        {0.25f, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {0.25f, {1, -1, 0, 0}, {1, -1, 0, 0}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(junctionOf(k.c, k.in), k.out) << "c = " << k.c;
}

// With four channels and c = 0.5 the mix negates the frame's sum, so a second pass adds back what
// the first took off. Here the sum is 1.375: the first pass subtracts 0.6875 from each channel,
// the second adds it again.
TEST(ScatterJunction, StartStateIsAnInvolution)
{
    ScatterJunction junction;
    EXPECT_EQ(junction.size, 4);
    EXPECT_EQ(junction.coefficient, 0.5f);
    Frame frame = {0.75f, -1.5f, 2.0f, 0.125f};
    const Frame original = frame;
    junction.apply(frame.data());
    // Without this check, an apply that did nothing would pass.
    EXPECT_NE(frame, original);
    junction.apply(frame.data());
    EXPECT_EQ(frame, original);
}

TEST(ScatterJunction, SetSizeReplacesTheRowOnlyWhenTheCountChanges)
{
    ScatterJunction junction;
    junction.setCoefficient(0.3f);
    const float* row = junction.workRow.get();
    junction.setSize(4);
    EXPECT_EQ(junction.workRow.get(), row);
    EXPECT_EQ(junction.coefficient, 0.3f);
    junction.setSize(2);
    EXPECT_EQ(junction.size, 2);
    ASSERT_NE(junction.workRow, nullptr);
    float pair[2] = {1.0f, 3.0f};
    junction.apply(pair);
    // 0.3 is not exact in binary, so regrouping the terms here can change the last bit, which
    // EXPECT_EQ compares.
    EXPECT_EQ(pair[0], (1.0f - 0.3f) * 1.0f - 3.0f * 0.3f);
    EXPECT_EQ(pair[1], (1.0f - 0.3f) * 3.0f + (0.0f - 1.0f * 0.3f));
}

TEST(DirectionalWeighting, AxisGainsFadeTheOppositeSide)
{
    // upper is 2 * value and lower is 2 - 2 * value, each capped at 1. lower has no floor at 0: a
    // value of 1.25 gives -0.5.
    struct Case { float value, upper, lower; };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f}, {0.25f, 0.5f, 1.0f}, {0.5f, 1.0f, 1.0f},
        {0.75f, 1.0f, 0.5f}, {1.0f, 1.0f, 0.0f}, {1.25f, 1.0f, -0.5f},
    };
    for (const Case& k : cases) {
        DirectionalWeighting w;
        w.setAxisGains(WeightingAxis::FrontBack, k.value);
        w.setAxisGains(WeightingAxis::LeftRight, k.value);
        w.setAxisGains(WeightingAxis::DownUp, k.value);
        EXPECT_EQ(w.frontGain, k.upper) << k.value;
        EXPECT_EQ(w.backGain, k.lower) << k.value;
        EXPECT_EQ(w.rightGain, k.upper) << k.value; // right is the upper side
        EXPECT_EQ(w.leftGain, k.lower) << k.value;
        EXPECT_EQ(w.upGain, k.upper) << k.value;
        EXPECT_EQ(w.downGain, k.lower) << k.value;
    }
}

TEST(DirectionalWeighting, SettingOneAxisLeavesTheOthers)
{
    DirectionalWeighting w;
    w.setAxisGains(WeightingAxis::LeftRight, 0.0f);
    EXPECT_EQ(w.rightGain, 0.0f);
    EXPECT_EQ(w.frontGain, 1.0f);
    EXPECT_EQ(w.backGain, 1.0f);
    EXPECT_EQ(w.upGain, 1.0f);
    EXPECT_EQ(w.downGain, 1.0f);
}

TEST(DirectionalWeighting, ShapesTheFieldByDirection)
{
    // (W', X, Y, Z) = (1, 2, 3, 4): small integers keep every step exact.
    struct Case { const char* name; float frontBack, leftRight, downUp; Frame out; };
    // The expected frames follow from weighting the eight corners W' ± X ± Y ± Z and taking an
    // eighth of their signed sums. Front drops the four back corners: W' and X become (1 + 2) / 2
    // = 1.5, while Y and Z are halved. The front-left-up case leaves one corner, 1 + 2 + 3 + 4 =
    // 10, so each output is 10 / 8 = 1.25.
    const Case cases[] = {
        {"neutral", 0.5f, 0.5f, 0.5f, {1, 2, 3, 4}},
        {"front", 1.0f, 0.5f, 0.5f, {1.5f, 1.5f, 1.5f, 2}},
        {"back", 0.0f, 0.5f, 0.5f, {-0.5f, 0.5f, 1.5f, 2}},
        {"left", 0.5f, 0.0f, 0.5f, {2, 1, 2, 2}},
        {"right", 0.5f, 1.0f, 0.5f, {-1, 1, 1, 2}},
        {"up", 0.5f, 0.5f, 1.0f, {2.5f, 1, 1.5f, 2.5f}},
        {"down", 0.5f, 0.5f, 0.0f, {-1.5f, 1, 1.5f, 1.5f}},
        {"front-left-up corner", 1.0f, 0.0f, 1.0f, {1.25f, 1.25f, 1.25f, 1.25f}},
        {"three quarters front", 0.75f, 0.5f, 0.5f, {1.25f, 1.75f, 2.25f, 3}},
    };
    for (const Case& k : cases) {
        DirectionalWeighting w;
        w.setAxisGains(WeightingAxis::FrontBack, k.frontBack);
        w.setAxisGains(WeightingAxis::LeftRight, k.leftRight);
        w.setAxisGains(WeightingAxis::DownUp, k.downUp);
        Frame frame = {1, 2, 3, 4};
        w.apply(frame.data());
        EXPECT_EQ(frame, k.out) << k.name;
    }
}

TEST(DirectionalWeighting, SumsStartFromPositiveZero)
{
    // Every corner of an all-negative-zero frame is -0; a sum that starts at
    // +0 turns it into +0, one that starts from the first corner keeps -0.
    DirectionalWeighting w;
    Frame frame = {-0.0f, -0.0f, -0.0f, -0.0f};
    w.apply(frame.data());
    // -0.0f == 0.0f is true, so only the bits tell the two zeros apart.
    for (float v : frame)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v), 0u);
}

} // namespace
} // namespace halvorin
