// The model's two tunings: the delays of 44.1 kHz counted in samples at any
// rate, or in seconds at the host's rate; switching between them within the
// delay lines reserved at initialisation.
#include "ReverbModel.h"
#include "RateMappedDamping.h"
#include "kernels/KernelDispatch.h"
#include "kernels/KernelScratch.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace halvorin {
namespace {

// Four channels of noise, then silence; processed in blocks of 700 frames.
std::vector<std::uint32_t> renderBits(ReverbModel& model, std::uint32_t seed)
{
    constexpr int kFrames = 700;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<std::uint32_t> bits;
    std::array<std::array<float, kFrames>, 4> in{}, out{};
    for (int block = 0; block < 20; ++block) {
        float* inputs[4];
        float* outputs[4];
        for (int c = 0; c < 4; ++c) {
            for (float& sample : in[static_cast<std::size_t>(c)])
                sample = block < 3 ? noise(random) : 0.0f;
            inputs[c] = in[static_cast<std::size_t>(c)].data();
            outputs[c] = out[static_cast<std::size_t>(c)].data();
        }
        model.processReplace(inputs, outputs, kFrames);
        for (const auto& channel : out)
            for (const float sample : channel)
                bits.push_back(std::bit_cast<std::uint32_t>(sample));
    }
    return bits;
}

class ReverbTuning : public testing::TestWithParam<float> {
protected:
    void TearDown() override { setKernelOverride(KernelPath::Automatic); }
};

TEST_P(ReverbTuning, TheFixedTuningIsInitAt44100HzAndFollowingTheRateIsInitAtTheRate)
{
    const float rate = GetParam();
    for (const KernelPath path : pathsOfThisMachine()) {
        SCOPED_TRACE(kernelPathName(path));
        ASSERT_TRUE(setKernelOverride(path));

        auto fixed = std::make_unique<ReverbModel>();
        fixed->init(44100.0f);
        auto both = std::make_unique<ReverbModel>();
        both->initForHostRate(rate);
        EXPECT_EQ(renderBits(*both, 1), renderBits(*fixed, 1));

        // Followed, the delays are those init gives for the rate, within the
        // same lines, and the damping is mapped for the rate.
        const float* const lineBefore = both->network().combs[1][7].delayLine.buffer.get();
        both->setTuning(Tuning::FollowHostRate);
        auto atRate = std::make_unique<ReverbModel>();
        atRate->init(rate);
        for (int c = 0; c < kNumChannels; ++c) {
            for (int k = 0; k < kNumCombs; ++k)
                EXPECT_EQ(both->network().combs[c][k].delayLine.length, atRate->network().combs[c][k].delayLine.length);
            for (int s = 0; s < kNumAllpasses; ++s)
                EXPECT_EQ(both->network().allpasses[c][s].delayLine.length, atRate->network().allpasses[c][s].delayLine.length);
        }
        EXPECT_EQ(both->network().combs[1][7].delayLine.buffer.get(), lineBefore);
        EXPECT_GE(both->network().allpasses[0][0].delayLine.tail, both->network().kernelScratch->framesPerSubBlock())
            << "a run that wraps goes on in the tail";
        EXPECT_EQ(both->network().combs[0][0].damp1, rateMappedDamping(0.2f, rate));
        EXPECT_EQ(both->network().combs[0][0].damp2, 1.0f - rateMappedDamping(0.2f, rate));
        EXPECT_EQ(both->getDamp(), 0.5f);
        renderBits(*both, 2); // every path must run the retuned lines (checked against each other below)

        // And back: the fixed tuning's sound again, from an empty network.
        both->setTuning(Tuning::Fixed44100);
        auto fresh = std::make_unique<ReverbModel>();
        fresh->init(44100.0f);
        EXPECT_EQ(renderBits(*both, 3), renderBits(*fresh, 3));
    }
}

TEST_P(ReverbTuning, EveryKernelPathRendersTheFollowedTuningAlike)
{
    const float rate = GetParam();
    std::vector<std::vector<std::uint32_t>> results;
    for (const KernelPath path : pathsOfThisMachine()) {
        ASSERT_TRUE(setKernelOverride(path));
        ReverbModel model;
        model.initForHostRate(rate);
        model.setTuning(Tuning::FollowHostRate);
        model.setDamp(0.8f);
        results.push_back(renderBits(model, 4));
    }
    for (std::size_t p = 1; p < results.size(); ++p)
        EXPECT_EQ(results[p], results[0]) << kernelPathName(pathsOfThisMachine()[p]);
}

// Below 44.1 kHz the followed delays are the shorter ones; far above, the
// lines are the longer ones.
INSTANTIATE_TEST_SUITE_P(Rates, ReverbTuning, testing::Values(8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f));

TEST(ReverbTuningRate, ARateThatIsNoRateIsNotFollowed)
{
    for (const float rate : {0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e12f}) {
        SCOPED_TRACE(rate);
        ReverbModel model;
        model.initForHostRate(rate);
        model.setTuning(Tuning::FollowHostRate);
        EXPECT_EQ(model.network().combs[1][7].delayLine.capacity, 1643u);
        EXPECT_EQ(model.network().combs[0][0].damp1, 0.2f);
    }
}

} // namespace
} // namespace halvorin
