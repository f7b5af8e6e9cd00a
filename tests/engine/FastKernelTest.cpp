#include "ApplySetting.h"
#include "ReverbModel.h"
#include "kernels/FastKernel.h"
#include "kernels/KernelDispatch.h"
#include "kernels/KernelScratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace halvorin {
namespace {

// Sanitized and unoptimised builds run the same scenarios, fewer of them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
constexpr int kScenariosPerRate = 4;
#else
constexpr int kScenariosPerRate = 32;
#endif
constexpr int kBlocksPerScenario = 300;

std::vector<KernelPath> vectorPathsOfThisMachine()
{
    std::vector<KernelPath> paths = pathsOfThisMachine();
    std::erase(paths, KernelPath::Reference);
    return paths;
}

bool sameBits(float a, float b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Random values of the kinds the network meets: ordinary audio, silence of
// either sign and subnormals. Values large enough to overflow inside it and
// non-finite ones are rare events of a block (see `spoil`): each huge value
// clears the network, and tails must live long enough to be compared.
class SampleSource {
public:
    explicit SampleSource(std::uint32_t seed) : random(seed) {}

    float sample(float scale)
    {
        const int kind = uniformInt(0, 999);
        if (kind < 940)
            return scale * uniformReal(-1.0f, 1.0f);
        if (kind < 960)
            return kind % 2 == 0 ? 0.0f : -0.0f;
        // a subnormal of either sign
        return std::bit_cast<float>(static_cast<std::uint32_t>(uniformInt(1, 0x7fffff)) |
                                    (kind % 2 == 0 ? 0x80000000u : 0u));
    }

    // Now and then one sample of a block is huge, infinite or not a number.
    void spoil(std::vector<float>& channel)
    {
        if (channel.empty())
            return;
        const int kind = uniformInt(0, 99);
        float& victim = channel[static_cast<std::size_t>(uniformInt(0, static_cast<int>(channel.size()) - 1))];
        if (kind < 4)
            victim = uniformReal(-1.0f, 1.0f) * 1e30f;
        else if (kind == 4)
            victim = std::numeric_limits<float>::infinity();
        else if (kind == 5)
            victim = std::numeric_limits<float>::quiet_NaN();
    }

    // Mostly a normalised value, sometimes an end or the middle, sometimes
    // out of range, rarely not a number at all.
    float settingValue()
    {
        const int kind = uniformInt(0, 99);
        if (kind < 70)
            return uniformReal(0.0f, 1.0f);
        if (kind < 85)
            return std::array{0.0f, 0.5f, 1.0f, 0.49999997f}[static_cast<std::size_t>(uniformInt(0, 3))];
        if (kind < 98)
            return uniformReal(-1.5f, 2.5f);
        return std::numeric_limits<float>::quiet_NaN();
    }

    int uniformInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    float uniformReal(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }

private:
    std::mt19937 random;
};

using Channels = std::array<std::vector<float>, kNumChannels>;

// One model per path, all fed the same blocks and settings; everything the
// vectorised paths leave behind is compared with what the reference left.
class Lockstep {
public:
    Lockstep(float sampleRate, const std::vector<KernelPath>& vectorPaths)
    {
        paths.push_back(KernelPath::Reference);
        paths.insert(paths.end(), vectorPaths.begin(), vectorPaths.end());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            models.push_back(std::make_unique<ReverbModel>());
            models.back()->init(sampleRate);
        }
    }

    template <class Change>
    void change(Change&& apply)
    {
        for (auto& model : models)
            apply(*model);
    }

    // Runs one block through every model; `aliasing` 0: separate buffers,
    // 1: in place, 2: each output is another channel's input.
    void process(BlockForm form, const Channels& in, const Channels& out, std::int32_t frames,
                 int aliasing, const std::string& where)
    {
        Channels referenceIn, referenceOut;
        for (std::size_t p = 0; p < paths.size(); ++p) {
            Channels myIn = in, myOut = out;
            float* inputs[kNumChannels];
            float* outputs[kNumChannels];
            for (int c = 0; c < kNumChannels; ++c) {
                inputs[c] = myIn[static_cast<std::size_t>(c)].data();
                outputs[c] = myOut[static_cast<std::size_t>(c)].data();
            }
            if (aliasing == 1)
                std::copy_n(inputs, kNumChannels, outputs);
            if (aliasing == 2)
                for (int c = 0; c < kNumChannels; ++c)
                    outputs[c] = inputs[(c + 1) % kNumChannels];

            ASSERT_TRUE(setKernelOverride(paths[p]));
            if (form == BlockForm::Replace)
                models[p]->processReplace(inputs, outputs, frames);
            else
                models[p]->processMix(inputs, outputs, frames);
            ASSERT_TRUE(setKernelOverride(KernelPath::Automatic));

            if (p == 0) {
                referenceIn = std::move(myIn);
                referenceOut = std::move(myOut);
                continue;
            }
            const std::string label = where + " on " + kernelPathName(paths[p]);
            expectSameChannels(referenceIn, myIn, label + ", inputs");
            expectSameChannels(referenceOut, myOut, label + ", outputs");
            expectSameElementState(*models[0], *models[p], label);
        }
    }

    void expectSameDelayLines(const std::string& where) const
    {
        for (std::size_t p = 1; p < paths.size(); ++p) {
            for (int c = 0; c < kNumChannels; ++c) {
                for (int k = 0; k < kNumCombs; ++k)
                    expectSameLine(models[0]->network().combs[c][k].delayLine, models[p]->network().combs[c][k].delayLine,
                                   where + ", comb " + std::to_string(c) + "/" + std::to_string(k));
                for (int s = 0; s < kNumAllpasses; ++s)
                    expectSameLine(models[0]->network().allpasses[c][s].delayLine, models[p]->network().allpasses[c][s].delayLine,
                                   where + ", allpass " + std::to_string(c) + "/" + std::to_string(s));
            }
        }
    }

    const ReverbModel& reference() const { return *models[0]; }

private:
    static void expectSameChannels(const Channels& expected, const Channels& actual, const std::string& what)
    {
        for (std::size_t c = 0; c < kNumChannels; ++c)
            for (std::size_t i = 0; i < expected[c].size(); ++i)
                ASSERT_TRUE(sameBits(expected[c][i], actual[c][i]))
                    << what << ": channel " << c << ", frame " << i << ": " << expected[c][i]
                    << " expected, " << actual[c][i] << " found";
    }

    static void expectSameElementState(const ReverbModel& expected, const ReverbModel& actual, const std::string& what)
    {
        for (int c = 0; c < kNumChannels; ++c) {
            for (int k = 0; k < kNumCombs; ++k) {
                const CombFilter& e = expected.network().combs[c][k];
                const CombFilter& a = actual.network().combs[c][k];
                ASSERT_EQ(e.delayLine.index, a.delayLine.index) << what << ", comb " << c << "/" << k;
                ASSERT_TRUE(sameBits(e.filterStore, a.filterStore)) << what << ", comb " << c << "/" << k;
                ASSERT_TRUE(sameBits(e.output, a.output)) << what << ", comb " << c << "/" << k;
            }
            for (int s = 0; s < kNumAllpasses; ++s) {
                const AllpassFilter& e = expected.network().allpasses[c][s];
                const AllpassFilter& a = actual.network().allpasses[c][s];
                ASSERT_EQ(e.delayLine.index, a.delayLine.index) << what << ", allpass " << c << "/" << s;
                ASSERT_TRUE(sameBits(e.bufferOutput, a.bufferOutput)) << what << ", allpass " << c << "/" << s;
                ASSERT_TRUE(sameBits(e.output, a.output)) << what << ", allpass " << c << "/" << s;
            }
        }
    }

    // The line's content; beyond its length the vectorised kernel leaves
    // what it copied into the tail, which nothing reads.
    static void expectSameLine(const DelayLine& expected, const DelayLine& actual, const std::string& what)
    {
        ASSERT_EQ(expected.capacity, actual.capacity) << what;
        ASSERT_EQ(expected.length, actual.length) << what;
        for (std::uint32_t i = 0; i < expected.length; ++i)
            ASSERT_TRUE(sameBits(expected.buffer[i], actual.buffer[i])) << what << ", sample " << i;
    }

    std::vector<KernelPath> paths;
    std::vector<std::unique_ptr<ReverbModel>> models;
};

// Block sizes that matter to a sub-block design: none, the smallest, odd
// ones, those around one and two sub-blocks and around the recovery chunk,
// and long ones.
std::int32_t blockSize(SampleSource& source, std::int32_t subBlock)
{
    const int kind = source.uniformInt(0, 99);
    if (kind < 4)
        return source.uniformInt(-2, 0);
    if (kind < 20)
        return source.uniformInt(1, 9);
    if (kind < 40)
        return 2 * source.uniformInt(0, 40) + 1;
    if (kind < 60)
        return std::max(1, subBlock * source.uniformInt(1, 3) + source.uniformInt(-5, 5));
    if (kind < 70)
        return 256 + source.uniformInt(-5, 5);
    if (kind < 97)
        return source.uniformInt(1, 800);
    return std::array{1024, 2048, 4096}[static_cast<std::size_t>(source.uniformInt(0, 2))];
}

void changeSettings(Lockstep& lockstep, SampleSource& source)
{
    const int changes = source.uniformInt(1, 4);
    for (int n = 0; n < changes; ++n) {
        const auto setting = static_cast<Setting>(source.uniformInt(0, kNumSettings - 1));
        const float value = source.settingValue();
        lockstep.change([&](ReverbModel& model) { applySetting(model, setting, value); });
    }
}

void runScenario(float sampleRate, std::uint32_t seed, const std::vector<KernelPath>& vectorPaths)
{
    SampleSource source(seed);
    Lockstep lockstep(sampleRate, vectorPaths);
    const auto subBlock = static_cast<std::int32_t>(lockstep.reference().network().kernelScratch->framesPerSubBlock());
    const std::string scenario = "rate " + std::to_string(sampleRate) + ", seed " + std::to_string(seed);

    // Start from settings that make a lively tail, then wander from there.
    lockstep.change([](ReverbModel& model) {
        model.setRoomSize(0.9f);
        model.setDry(0.5f);
        model.setScatter(0.6f);
    });

    for (int block = 0; block < kBlocksPerScenario; ++block) {
        const int event = source.uniformInt(0, 99);
        if (event < 15)
            changeSettings(lockstep, source);
        else if (event < 18)
            lockstep.change([](ReverbModel& model) { model.mute(); });
        else if (event < 21) {
            const float mode = source.uniformInt(0, 1) == 0 ? 0.0f : 1.0f;
            lockstep.change([mode](ReverbModel& model) { model.setMode(mode); });
        }

        const std::int32_t frames = blockSize(source, subBlock);
        const auto size = static_cast<std::size_t>(std::max(frames, 0));
        // Mostly ordinary levels; sometimes so quiet that the network's
        // values turn subnormal, sometimes loud.
        const float scale = std::array{1.0f, 1.0f, 1.0f, 1e-36f, 1e-20f, 1e10f}[
            static_cast<std::size_t>(source.uniformInt(0, 5))];
        Channels in, out;
        for (std::size_t c = 0; c < kNumChannels; ++c) {
            in[c].resize(size);
            out[c].resize(size);
            for (float& v : in[c])
                v = source.sample(scale);
            if (c == 0)
                source.spoil(in[c]);
            for (float& v : out[c])
                v = source.sample(1.0f);
        }
        const BlockForm form = source.uniformInt(0, 1) == 0 ? BlockForm::Replace : BlockForm::Mix;
        const int aliasing = std::array{0, 0, 1, 1, 2}[static_cast<std::size_t>(source.uniformInt(0, 4))];
        lockstep.process(form, in, out, frames, aliasing,
                         scenario + ", block " + std::to_string(block) + " (" + std::to_string(frames) +
                             " frames, " + (form == BlockForm::Replace ? "replace" : "mix") +
                             ", aliasing " + std::to_string(aliasing) + ")");
        if (::testing::Test::HasFatalFailure())
            return;
    }
    lockstep.expectSameDelayLines(scenario);
}

class FastKernel : public ::testing::Test {
protected:
    void TearDown() override { setKernelOverride(KernelPath::Automatic); }
};

// The randomised comparison: every vectorised path this machine supports,
// against the reference, bit for bit, at the plug-in's rate, a common other
// one, and low rates whose delays are shorter than a full sub-block.
TEST_F(FastKernel, MatchesTheReferenceBitForBitOverRandomScenarios)
{
    const std::vector<KernelPath> paths = vectorPathsOfThisMachine();
    ASSERT_FALSE(paths.empty()) << "an x86-64 machine always has SSE2";
    for (const KernelPathRow& row : kernelPaths())
        if (!kernelPathAvailable(row.path))
            std::printf("This machine cannot run the %s path; it is not compared.\n", row.name);

    std::uint32_t seed = 1;
    for (float rate : {44100.0f, 48000.0f, 5207.0f, 8000.0f, 11025.0f, 96000.0f}) {
        for (int scenario = 0; scenario < kScenariosPerRate; ++scenario) {
            runScenario(rate, seed++, paths);
            if (HasFatalFailure())
                return;
        }
    }
}

// A network near silence, where the comb states fall to subnormals and
// zeros of either sign and the flush decides every bit, under settings that
// keep a comb's coefficients +0 or positive and those that do not (a
// negative room size gives a negative feedback, a negative damping a
// negative damp1). The vectorised paths must leave the reference's bits
// everywhere: with a negative feedback a flushed state makes -0 * feed
// terms that a +0 would not, which only the delay lines show.
TEST_F(FastKernel, MatchesTheReferenceNearSilenceWhateverTheSignOfTheCoefficients)
{
    struct Case {
        const char* name;
        float roomSize;
        float damp;
        float mode;
    };
    const Case cases[] = {
        {"default coefficients", 0.9f, 0.5f, 0.0f},
        {"no damping", 0.9f, 0.0f, 0.0f},
        {"frozen", 0.9f, 0.5f, 1.0f},
        {"negative feedback", -3.0f, 0.5f, 0.0f},
        {"negative damping", 0.9f, -0.5f, 0.0f},
    };
    for (const Case& test : cases) {
        for (const float method : {0.0f, 1.0f}) {
            const std::string scenario = std::string(test.name) + (method == 0.0f ? ", W" : ", A-format");
            Lockstep lockstep(44100.0f, vectorPathsOfThisMachine());
            lockstep.change([&](ReverbModel& model) {
                model.setMethod(method);
                model.setRoomSize(test.roomSize);
                model.setDamp(test.damp);
            });
            SampleSource source(7);
            for (int block = 0; block < 40; ++block) {
                // A tail of tiny values first, then silence of either sign
                // (freeze, when asked, holds the tail from block 10 on).
                if (block == 10)
                    lockstep.change([&](ReverbModel& model) { model.setMode(test.mode); });
                const std::int32_t frames = block % 3 == 0 ? 256 : 131;
                Channels in, out;
                for (std::size_t c = 0; c < kNumChannels; ++c) {
                    for (std::int32_t i = 0; i < frames; ++i) {
                        const bool silent = block >= 10 || source.uniformInt(0, 3) != 0;
                        in[c].push_back(silent ? (source.uniformInt(0, 1) == 0 ? -0.0f : 0.0f)
                                               : source.sample(1e-34f));
                        out[c].push_back(0.0f);
                    }
                }
                const BlockForm form = block % 2 == 0 ? BlockForm::Replace : BlockForm::Mix;
                lockstep.process(form, in, out, frames, 0, scenario + ", block " + std::to_string(block));
                if (HasFatalFailure())
                    return;
            }
            lockstep.expectSameDelayLines(scenario);
            if (HasFatalFailure())
                return;
        }
    }
}

// A counting stand-in for the sub-block kernel shows that the comparison above
// exercises the vectorised code: every frame but the last 1-3 of a chunk goes
// through it, in runs no longer than the shortest delay.
std::vector<int> gRuns;

void countingSubBlock(FastKernelJob& job, int frames)
{
    gRuns.push_back(frames);
    processSubBlockSse2(job, frames);
}

TEST_F(FastKernel, VectorisesAllButTheLastFramesInRunsNoLongerThanTheShortestDelay)
{
    struct Case { float rate; std::int32_t frames; std::uint32_t shortestDelay; };
    for (const Case& test : {Case{44100.0f, 256, 183}, Case{44100.0f, 1003, 183}, Case{5207.0f, 255, 22}}) {
        ReverbModel model;
        model.init(test.rate);
        std::uint32_t shortest = UINT32_MAX;
        for (const auto& channel : model.network().allpasses)
            for (const AllpassFilter& allpass : channel)
                shortest = std::min(shortest, allpass.delayLine.length);
        ASSERT_EQ(shortest, test.shortestDelay);

        const auto size = static_cast<std::size_t>(test.frames);
        Channels in, out;
        float* inputs[kNumChannels];
        float* outputs[kNumChannels];
        for (std::size_t c = 0; c < kNumChannels; ++c) {
            in[c].assign(size, 0.25f);
            out[c].assign(size, 0.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
        gRuns.clear();
        fastProcess(BlockForm::Replace, model.network(), inputs, outputs, test.frames, countingSubBlock);

        int vectorised = 0;
        for (int run : gRuns) {
            EXPECT_EQ(run % 4, 0);
            EXPECT_LE(static_cast<std::uint32_t>(run), test.shortestDelay);
            vectorised += run;
        }
        EXPECT_EQ(vectorised, test.frames & ~3) << "rate " << test.rate;
    }
}

// The table's processor checks decide what can be forced, and automatic
// dispatch takes the last (fastest) path the machine runs.
TEST_F(FastKernel, OverridesOnlyToPathsTheMachineRunsAndTakesTheFastest)
{
    KernelPath fastest = KernelPath::Automatic;
    for (const KernelPathRow& row : kernelPaths()) {
        const bool available = kernelPathAvailable(row.path);
        EXPECT_EQ(setKernelOverride(row.path), available) << row.name;
        if (available) {
            EXPECT_EQ(activeKernelPath(), row.path);
            fastest = row.path;
        }
        EXPECT_STREQ(kernelPathName(row.path), row.name);
    }
    EXPECT_TRUE(setKernelOverride(KernelPath::Automatic));
    EXPECT_EQ(activeKernelPath(), fastest);
    EXPECT_NE(fastest, KernelPath::Reference) << "an x86-64 machine always has SSE2";
}

// The bytes of every line's capacity, or of every line's tail.
std::size_t lineBytes(const ReverbModel& model, std::uint32_t DelayLine::*part)
{
    std::size_t bytes = 0;
    for (const auto& channel : model.network().combs)
        for (const CombFilter& comb : channel)
            bytes += comb.delayLine.*part * sizeof(float);
    for (const auto& channel : model.network().allpasses)
        for (const AllpassFilter& allpass : channel)
            bytes += allpass.delayLine.*part * sizeof(float);
    return bytes;
}

std::size_t delayLineBytes(const ReverbModel& model) { return lineBytes(model, &DelayLine::capacity); }

// What the vectorised kernel adds: its scratch and the lines' tails.
std::size_t kernelBytes(const ReverbModel& model)
{
    return model.network().kernelScratch->bytes() + lineBytes(model, &DelayLine::tail);
}

// The model's memory, scratch and line tails included, stays within a quarter above what its
// delay lines need, at the plug-in's rate and above; with the full sub-block.
TEST_F(FastKernel, ScratchKeepsTheModelWithinAQuarterOfItsDelayLines)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        ReverbModel model;
        model.init(rate);
        const std::size_t overheadBytes = sizeof(ReverbModel) +
                                          static_cast<std::size_t>(model.network().junction.size) * sizeof(float) +
                                          sizeof(KernelScratch) + kernelBytes(model);
        EXPECT_LE(overheadBytes, delayLineBytes(model) / 4) << "rate " << rate;
        EXPECT_EQ(model.network().kernelScratch->framesPerSubBlock(), std::min(kMaxSubBlockFrames, 180u)) << "rate " << rate;
    }
}

// At low rates, where the model's own fields outweigh its short delay lines,
// the scratch and the tails still take at most a fifth of them: the shortest delay bounds
// the sub-block at 11025 and 8000 Hz (46 and 34 samples), the budget at
// 5207 Hz (below its shortest delay of 22), and at 1000 Hz nothing is left
// for it.
TEST_F(FastKernel, LowRatesKeepAShortSubBlockWithinTheScratchBudget)
{
    struct Case { float rate; std::uint32_t frames; };
    for (const Case& test : {Case{11025.0f, 44}, Case{8000.0f, 32}, Case{5207.0f, 16}, Case{1000.0f, 0}}) {
        ReverbModel model;
        model.init(test.rate);
        EXPECT_EQ(model.network().kernelScratch->framesPerSubBlock(), test.frames) << "rate " << test.rate;
        EXPECT_LE(kernelBytes(model), delayLineBytes(model) / 5) << "rate " << test.rate;
        EXPECT_EQ(model.network().combs[3][7].delayLine.tail, test.frames) << "rate " << test.rate;
    }
}

} // namespace
} // namespace halvorin
