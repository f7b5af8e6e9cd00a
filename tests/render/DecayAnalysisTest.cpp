#include "DecayAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvorin::render {
namespace {

TEST(EnergyHistogram, SumsSquaresPerChannelInBinsAcrossBlockBoundaries)
{
    EnergyHistogram energy(2, 3);
    const float first[] = {1, 2, 1, 2};           // frames 0, 1
    const float second[] = {1, 0, 2, 0, 0, 3, 1, 1}; // frames 2..5
    const float third[] = {2, 2};                 // frame 6, a partial last bin
    energy.add(first, 2);
    energy.add(second, 4);
    energy.add(third, 1);
    EXPECT_EQ(energy.channelBins(0), (std::vector<double>{1 + 1 + 1, 4 + 0 + 1, 4}));
    EXPECT_EQ(energy.channelBins(1), (std::vector<double>{4 + 4 + 0, 0 + 9 + 1, 4}));
}

TEST(EnergyDecayCurve, IsTheBackwardIntegralRelativeToTheWhole)
{
    const std::vector<double> curve = energyDecayCurve({6, 3, 1, 0});
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_EQ(curve[0], 0.0);
    EXPECT_DOUBLE_EQ(curve[1], 10.0 * std::log10(0.4));
    EXPECT_DOUBLE_EQ(curve[2], -10.0);
    EXPECT_TRUE(std::isinf(curve[3]) && curve[3] < 0);
    EXPECT_TRUE(energyDecayCurve({0, 0, 0}).empty());
}

// Energy falling by a fixed number of dB per second, sampled in bins.
std::vector<double> exponentialDecay(double reverbTime, double seconds, double binSeconds)
{
    std::vector<double> bins;
    for (double t = 0; t < seconds; t += binSeconds)
        bins.push_back(std::pow(10.0, -6.0 * t / reverbTime));
    return bins;
}

TEST(ReverbTime, AnExponentialDecayGivesItsRt60FromTheT30Range)
{
    const double bin = 0.001;
    const auto curve = energyDecayCurve(exponentialDecay(1.5, 4.0, bin));
    const auto time = estimateReverbTime(curve, bin);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->fitRangeDb, 30);
    EXPECT_NEAR(time->seconds, 1.5, 0.01);
}

TEST(ReverbTime, FallsBackToT20WhenTheRecordIsTooShortForT30)
{
    // 1.3 s of a 2 s reverb: 39 dB of decay, enough for T20 only.
    const double bin = 0.001;
    const auto time = estimateReverbTime(energyDecayCurve(exponentialDecay(2.0, 1.3, bin)), bin);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->fitRangeDb, 20);
    EXPECT_NEAR(time->seconds, 2.0, 0.05);
}

TEST(ReverbTime, NothingWhenTheRecordEndsInsideTheFitRange)
{
    // 1.5 s of a 4 s reverb: only 22.5 dB of real decay. Backward
    // integration still dives to minus infinity at the end, which must not
    // pass for a fast decay.
    const double bin = 0.001;
    const auto curve = energyDecayCurve(exponentialDecay(4.0, 1.5, bin));
    ASSERT_LT(curve[curve.size() - 2], -35.0);
    EXPECT_FALSE(estimateReverbTime(curve, bin));
}

TEST(ReverbTime, NothingForACurveThatHardlyFallsOrIsEmpty)
{
    const double bin = 0.001;
    EXPECT_FALSE(estimateReverbTime(energyDecayCurve(exponentialDecay(30.0, 0.5, bin)), bin));
    EXPECT_FALSE(estimateReverbTime({}, bin));
    // A single click: everything in the first bin, then minus infinity.
    EXPECT_FALSE(estimateReverbTime(energyDecayCurve({1, 0, 0, 0, 0, 0}), bin));
}

TEST(EnergyHistogram, AChannelWhosePeakStaysBelowMinus150DbfsIsSilent)
{
    EnergyHistogram energy(4, 10);
    // Per channel: nothing, rounding noise at -160 dBFS, -140 dBFS, full scale.
    const float frame[4] = {0.0f, 1e-8f, -1e-7f, 1.0f};
    energy.add(frame, 1);
    EXPECT_TRUE(energy.silent(0));
    EXPECT_TRUE(energy.silent(1));
    EXPECT_FALSE(energy.silent(2));
    EXPECT_FALSE(energy.silent(3));
    EXPECT_EQ(energy.peak(2), static_cast<double>(1e-7f));
}

} // namespace
} // namespace halvorin::render
