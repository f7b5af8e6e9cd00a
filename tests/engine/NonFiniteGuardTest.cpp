#include "ApplySetting.h"
#include "ReverbModel.h"
#include "kernels/KernelDispatch.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace halvorin {
namespace {

using Channels = std::array<std::vector<float>, kNumChannels>;

Channels loudNoise(std::size_t frames, float peak, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-peak, peak);
    Channels channels;
    for (auto& channel : channels) {
        channel.resize(frames);
        for (float& v : channel)
            v = noise(random);
    }
    return channels;
}

std::array<float*, kNumChannels> pointersTo(Channels& channels)
{
    std::array<float*, kNumChannels> pointers{};
    for (std::size_t c = 0; c < kNumChannels; ++c)
        pointers[c] = channels[c].data();
    return pointers;
}

class NonFiniteGuard : public ::testing::Test {
protected:
    void TearDown() override { setKernelOverride(KernelPath::Automatic); }
};

// The screen judges each sample on its own. Every value sits in a block of
// loud sane noise (peaks of 2.5), where combining samples before judging
// them (an OR of their bit patterns: 1.9 | 2.1 sets every exponent bit)
// would flag every chunk. Each value is placed where each part of a kernel
// reads or writes it: in the first frame, inside a vectorised run (in place),
// in the four frames that the AVX kernel runs four wide, in the last frames
// the reference finishes, and in an output buffer that the accumulating form
// adds to.
TEST_F(NonFiniteGuard, ScreenFlagsExactlyTheSamplesThatAreNonFiniteOrBeyondTheBound)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float beyond = std::nextafter(kRunawayMagnitude, kInfinity);
    const float largestSubnormal = std::bit_cast<float>(0x007fffffu);
    struct Value { float value; bool insane; };
    const Value values[] = {
        {1.9f, false},  {2.1f, false},     {-3.5f, false},
        {1e29f, false}, {kRunawayMagnitude, false}, {-kRunawayMagnitude, false},
        {std::numeric_limits<float>::denorm_min(), false}, {-largestSubnormal, false},
        {0.0f, false},  {-0.0f, false},
        {std::numeric_limits<float>::quiet_NaN(), true}, {-std::numeric_limits<float>::quiet_NaN(), true},
        {kInfinity, true}, {-kInfinity, true}, {beyond, true}, {-beyond, true},
        {std::numeric_limits<float>::max(), true},
    };
    enum class Where { Input, AddedOutput };
    struct Place { Where where; std::size_t channel; std::size_t frame; bool inPlace; };
    // 1007 frames: sub-blocks of 128 and one of 108, whose last four the AVX
    // kernel runs four wide (frames 1000-1003), and 3 for the reference.
    constexpr std::int32_t kFrames = 1007;
    const Place places[] = {
        {Where::Input, 0, 0, false},
        {Where::Input, 2, 133, true},
        {Where::Input, 3, 1001, false},
        {Where::Input, 1, 1005, false},
        {Where::AddedOutput, 1, 500, false},
        {Where::AddedOutput, 3, 1002, false},
    };

    for (KernelPath path : pathsOfThisMachine()) {
        ASSERT_TRUE(setKernelOverride(path));
        for (const Value& test : values) {
            for (const Place& place : places) {
                // Neither dry nor wet: the outputs hold only what the host
                // had in them (accumulating) or zero, so the value under test
                // is the only one that can be insane.
                ReverbModel model;
                model.init(44100.0f);
                applySetting(model, Setting::Wet, 0.0f);
                Channels in = loudNoise(kFrames, 2.5f, 3);
                Channels out = loudNoise(kFrames, 2.5f, 4);
                const bool accumulate = place.where == Where::AddedOutput;
                (accumulate ? out : in)[place.channel][place.frame] = test.value;
                std::array<float*, kNumChannels> inputs = pointersTo(in);
                std::array<float*, kNumChannels> outputs = place.inPlace ? inputs : pointersTo(out);
                const bool flagged = runBlockKernel(accumulate ? BlockForm::Mix : BlockForm::Replace, model,
                                                    inputs.data(), outputs.data(), kFrames);
                EXPECT_EQ(flagged, test.insane)
                    << kernelPathName(path) << ": " << test.value << " (bits " << std::hex
                    << std::bit_cast<std::uint32_t>(test.value) << std::dec << ") in "
                    << (accumulate ? "output" : "input") << " channel " << place.channel << ", frame "
                    << place.frame;
            }
        }
    }
}

// Loud sane material, as a floating-point mix with the wet level raised gives
// it, never costs a search of the network, through either block operation,
// in place or apart and at odd block sizes; one NaN sample does.
TEST_F(NonFiniteGuard, LoudSaneAudioNeverReachesTheNetworkSearch)
{
    for (KernelPath path : pathsOfThisMachine()) {
        ASSERT_TRUE(setKernelOverride(path));
        auto model = std::make_unique<ReverbModel>();
        model->init(44100.0f);
        applySetting(*model, Setting::Wet, 1.0f);
        applySetting(*model, Setting::Dry, 0.5f);
        std::uint32_t seed = 1;
        for (float peak : {2.0f, 4.0f}) {
            for (std::int32_t frames : {512, 1003, 4096, 7}) {
                for (bool mix : {false, true}) {
                    for (bool inPlace : {false, true}) {
                        Channels in = loudNoise(static_cast<std::size_t>(frames), peak, seed++);
                        Channels out = loudNoise(static_cast<std::size_t>(frames), peak, seed++);
                        std::array<float*, kNumChannels> inputs = pointersTo(in);
                        std::array<float*, kNumChannels> outputs = inPlace ? inputs : pointersTo(out);
                        if (mix)
                            model->processMix(inputs.data(), outputs.data(), frames);
                        else
                            model->processReplace(inputs.data(), outputs.data(), frames);
                    }
                }
            }
        }
        EXPECT_EQ(model->networkSearches, 0u) << kernelPathName(path);

        Channels in = loudNoise(512, 4.0f, seed);
        in[1][300] = std::numeric_limits<float>::quiet_NaN();
        std::array<float*, kNumChannels> inputs = pointersTo(in);
        model->processReplace(inputs.data(), inputs.data(), 512);
        EXPECT_EQ(model->networkSearches, 1u) << kernelPathName(path);
    }
}

} // namespace
} // namespace halvorin
