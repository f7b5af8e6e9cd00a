#include "ApplySetting.h"
#include "ReverbModel.h"
#include "kernels/KernelDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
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

bool sameBits(const Channels& a, const Channels& b)
{
    for (std::size_t c = 0; c < kNumChannels; ++c)
        for (std::size_t i = 0; i < a[c].size(); ++i)
            if (std::bit_cast<std::uint32_t>(a[c][i]) != std::bit_cast<std::uint32_t>(b[c][i]))
                return false;
    return true;
}

bool allFinite(const Channels& channels)
{
    for (const auto& channel : channels)
        for (float v : channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

// The largest magnitude in the network: every delay line and lowpass state.
float largestInNetwork(const ReverbModel& model)
{
    float largest = 0.0f;
    const auto line = [&largest](const DelayLine& delayLine) {
        for (std::uint32_t i = 0; i < delayLine.length; ++i)
            largest = std::max(largest, std::fabs(delayLine.buffer[i]));
    };
    for (const auto& channel : model.network().combs) {
        for (const CombFilter& comb : channel) {
            largest = std::max(largest, std::fabs(comb.filterStore));
            line(comb.delayLine);
        }
    }
    for (const auto& channel : model.network().allpasses)
        for (const AllpassFilter& allpass : channel)
            line(allpass.delayLine);
    return largest;
}

void process(ReverbModel& model, BlockForm form, Channels& in, Channels& out, bool inPlace)
{
    std::array<float*, kNumChannels> inputs = pointersTo(in);
    std::array<float*, kNumChannels> outputs = inPlace ? inputs : pointersTo(out);
    const auto frames = static_cast<std::int32_t>(in[0].size());
    if (form == BlockForm::Mix)
        model.processMix(inputs.data(), outputs.data(), frames);
    else
        model.processReplace(inputs.data(), outputs.data(), frames);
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
        {4748.0f, false}, {1e7f, false}, {kRunawayMagnitude, false}, {-kRunawayMagnitude, false},
        {1e10f, true}, {-1e29f, true},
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
                const BlockForm form = accumulate ? BlockForm::Mix : BlockForm::Replace;
                const bool flagged =
                    runBlockKernel(form, model.network(), inputs.data(), outputs.data(), kFrames);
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
        EXPECT_EQ(model->network().networkSearches, 0u) << kernelPathName(path);

        Channels in = loudNoise(512, 4.0f, seed);
        in[1][300] = std::numeric_limits<float>::quiet_NaN();
        std::array<float*, kNumChannels> inputs = pointersTo(in);
        model->processReplace(inputs.data(), inputs.data(), 512);
        EXPECT_EQ(model->network().networkSearches, 1u) << kernelPathName(path);
    }
}

// Runs `check` for every kernel path of this machine, block form and method,
// with the three named for messages.
template <class Check>
void forEveryPathFormAndMethod(Check&& check)
{
    for (KernelPath path : pathsOfThisMachine()) {
        ASSERT_TRUE(setKernelOverride(path));
        for (BlockForm form : {BlockForm::Replace, BlockForm::Mix})
            for (float method : {0.0f, 1.0f})
                check(form, method,
                      std::string(kernelPathName(path)) + (form == BlockForm::Mix ? ", mix" : ", replace") +
                          (method == 0.0f ? ", W method" : ", A format"));
    }
}

// A non-finite input sample is read as silence: by the dry term (where
// 0 x NaN would be NaN with the dry level at -oo), by the converted input
// written back (which the accumulating form adds to when it runs in place)
// and by the network's feed. So the block comes out, bit for bit, as the same
// block with +0.0 in those places, and finite, and the tail goes on as if
// nothing had happened. Every path, both forms and methods, in place and
// apart, dry off and on, with the values where each part of a kernel reads
// them (as in the test of the screen above).
TEST_F(NonFiniteGuard, NonFiniteInputIsSilenceInEveryPathAndForm)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                               std::bit_cast<float>(0x7f800001u), kInfinity, -kInfinity};
    struct Place { std::size_t channel; std::size_t frame; };
    const Place places[] = {{0, 0}, {2, 133}, {1, 500}, {3, 501}, {3, 1001}, {0, 1002}, {1, 1005}};
    constexpr std::size_t kFrames = 1007;
    std::uint32_t seed = 10;
    forEveryPathFormAndMethod([&](BlockForm form, float method, const std::string& named) {
        for (bool inPlace : {false, true}) {
            for (float dry : {0.0f, 0.5f}) {
                const Channels before = loudNoise(3000, 1.0f, seed++);
                Channels in = loudNoise(kFrames, 1.0f, seed++);
                Channels zeroed = in;
                for (std::size_t k = 0; k < std::size(places); ++k) {
                    in[places[k].channel][places[k].frame] = nonFinite[k % std::size(nonFinite)];
                    zeroed[places[k].channel][places[k].frame] = 0.0f;
                }
                const Channels prior = loudNoise(kFrames, 1.0f, seed++);
                const Channels after = loudNoise(3000, 1.0f, seed++);
                // The same tail, then the block with the values (0) or with zeros (1).
                Channels rewritten[2], results[2], later[2];
                for (int m = 0; m < 2; ++m) {
                    ReverbModel model;
                    model.init(44100.0f);
                    applySetting(model, Setting::Method, method);
                    applySetting(model, Setting::Dry, dry);
                    Channels warmUp = before, warmUpOut = before;
                    process(model, BlockForm::Replace, warmUp, warmUpOut, false);
                    rewritten[m] = m == 0 ? in : zeroed;
                    results[m] = prior;
                    process(model, form, rewritten[m], results[m], inPlace);
                    if (inPlace)
                        results[m] = rewritten[m];
                    Channels laterIn = after;
                    later[m] = after;
                    process(model, BlockForm::Replace, laterIn, later[m], false);
                }
                const std::string where = named + (inPlace ? ", in place" : ", apart") + ", dry " + std::to_string(dry);
                EXPECT_TRUE(allFinite(results[0])) << where;
                EXPECT_TRUE(sameBits(results[0], results[1])) << where;
                EXPECT_TRUE(sameBits(rewritten[0], rewritten[1])) << where << ": rewritten input";
                EXPECT_TRUE(sameBits(later[0], later[1])) << where << ": the tail";
            }
        }
    });
}

// A finite sample far beyond anything audio reaches used to enter the network
// and ring for seconds (1e10 at 1.35e8 for 4.3 s). One beyond
// kRunawayMagnitude leaves a reverb cleared at the end of its chunk, in every
// path, form and method; a frozen reverb takes no input, so its tail stays.
TEST_F(NonFiniteGuard, AnAbsurdSampleClearsTheReverbAtOnce)
{
    const float absurd[] = {std::nextafter(kRunawayMagnitude, std::numeric_limits<float>::infinity()), 1e10f,
                            -1e29f};
    std::uint32_t seed = 40;
    forEveryPathFormAndMethod([&](BlockForm form, float method, const std::string& named) {
        for (bool frozen : {false, true}) {
            for (float value : absurd) {
                ReverbModel model;
                model.init(44100.0f);
                applySetting(model, Setting::Method, method);
                Channels warmUp = loudNoise(3000, 1.0f, seed++), warmUpOut = warmUp;
                process(model, BlockForm::Replace, warmUp, warmUpOut, false);
                if (frozen)
                    applySetting(model, Setting::Mode, 1.0f);
                // One guard chunk, the value in W (which both methods feed).
                Channels in = loudNoise(1024, 1.0f, seed++), out = in;
                in[0][300] = value;
                process(model, form, in, out, false);
                const std::string where = named + (frozen ? ", frozen, " : ", ") + std::to_string(value);
                EXPECT_EQ(model.network().networkSearches, 1u) << where;
                if (frozen)
                    EXPECT_GT(largestInNetwork(model), 0.01f) << where << ": the tail is kept";
                else
                    EXPECT_EQ(largestInNetwork(model), 0.0f) << where;
            }
        }
    });
}

// The loudest legitimate cases the survey of levels found
// (bench/LevelSurvey.cpp): every input at +24 dBFS in the sign pattern that
// feeds reverb channel 3 the most, a sine at a third of the rate (where seven
// of that channel's eight combs resonate), Room size 1, Damping 0, Wet and
// Dry at their maximum, Spread 0, the A-format method, replacing; 8 s to the
// combs' steady state, then 2 s frozen. Without scatter the network reaches
// about 726, with full scatter the outputs about 4747: the bounds stay 100
// times above, and the guard never searches the network.
TEST_F(NonFiniteGuard, TheLoudestLegitimateAudioStaysFarBelowTheBounds)
{
    constexpr std::size_t kBlock = 128; // below the shortest delay: a search after each block sees every value
    constexpr double kPeak = 15.848931924611133;
    constexpr float kSigns[kNumChannels] = {1.0f, -1.0f, 1.0f, -1.0f};
    float network = 0.0f, outputs = 0.0f;
    for (float scatter : {0.0f, 1.0f}) {
        auto model = std::make_unique<ReverbModel>();
        model->init(44100.0f);
        for (const auto& [setting, value] : {std::pair{Setting::RoomSize, 1.0f}, {Setting::Damp, 0.0f},
                                             {Setting::Wet, 1.0f}, {Setting::Dry, 1.0f}, {Setting::Width, 0.0f},
                                             {Setting::Scatter, scatter}, {Setting::Method, 1.0f}})
            applySetting(*model, setting, value);
        Channels in, out;
        for (std::size_t c = 0; c < kNumChannels; ++c) {
            in[c].resize(kBlock);
            out[c].resize(kBlock);
        }
        std::size_t frame = 0;
        for (int block = 0; block < 10 * 44100 / static_cast<int>(kBlock); ++block) {
            if (block == 8 * 44100 / static_cast<int>(kBlock))
                applySetting(*model, Setting::Mode, 1.0f);
            for (std::size_t i = 0; i < kBlock; ++i, ++frame) {
                const double phase = 2.0 * 3.141592653589793 * static_cast<double>(frame % 3) / 3.0;
                for (std::size_t c = 0; c < kNumChannels; ++c)
                    in[c][i] = static_cast<float>(kPeak * std::sin(phase)) * kSigns[c];
            }
            process(*model, BlockForm::Replace, in, out, false);
            for (const auto& channel : out)
                for (float v : channel)
                    outputs = std::max(outputs, std::fabs(v));
            network = std::max(network, largestInNetwork(*model));
        }
        EXPECT_EQ(model->network().networkSearches, 0u) << "scatter " << scatter;
    }
    EXPECT_GT(network, 700.0f) << "not the loud case";
    EXPECT_GT(outputs, 4500.0f) << "not the loud case";
    EXPECT_LT(100.0f * network, kRunawayNetworkMagnitude);
    EXPECT_LT(100.0f * outputs, kRunawayMagnitude);
}

} // namespace
} // namespace halvorin
