#include "ReverbModel.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace halvorin {
namespace {

// Four channels of audio and the pointer array the block operations take.
struct Block {
    explicit Block(std::size_t count) : frames(count)
    {
        for (auto& channel : samples)
            channel.assign(frames, 0.0f);
    }

    float** pointers(std::size_t offset = 0)
    {
        for (std::size_t c = 0; c < 4; ++c)
            ptr[c] = samples[c].data() + offset;
        return ptr.data();
    }

    void fillNoise(std::uint32_t seed, float amplitude = 1.0f)
    {
        std::mt19937 random(seed);
        for (auto& channel : samples)
            for (float& v : channel)
                v = amplitude * (static_cast<float>(random() % 2001) / 1000.0f - 1.0f);
    }

    double energy(std::size_t c, std::size_t from, std::size_t to) const
    {
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i)
            sum += static_cast<double>(samples[c][i]) * static_cast<double>(samples[c][i]);
        return sum;
    }

    std::size_t frames;
    std::array<std::vector<float>, 4> samples;
    std::array<float*, 4> ptr{};
};

std::unique_ptr<ReverbModel> initialisedModel()
{
    auto model = std::make_unique<ReverbModel>();
    model->init(44100.0f);
    return model;
}

void expectSameBits(const Block& a, const Block& b, const char* what)
{
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t i = 0; i < a.frames; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.samples[c][i]),
                      std::bit_cast<std::uint32_t>(b.samples[c][i]))
                << what << ": channel " << c << ", frame " << i;
}

float toInternalW(float w) { return static_cast<float>(static_cast<double>(w) * kInvSqrt2); }
float toBoundaryW(float w) { return static_cast<float>(static_cast<double>(w) * kSqrt2); }

TEST(BlockProcessing, NoFramesTouchNothing)
{
    for (std::int32_t frames : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        auto model = initialisedModel();
        Block in(4), out(4);
        in.fillNoise(1);
        out.fillNoise(2);
        const Block inBefore = in, outBefore = out;
        model->processReplace(in.pointers(), out.pointers(), frames);
        model->processMix(in.pointers(), out.pointers(), frames);
        expectSameBits(in, inBefore, "input");
        expectSameBits(out, outBefore, "output");
        EXPECT_EQ(model->network().combs[0][0].delayLine.index, 0u);
        EXPECT_EQ(model->network().allpasses[3][3].delayLine.index, 0u);
    }
}

TEST(BlockProcessing, RewritesTheInputAsTheInternalFrameAndAdvancesEveryElement)
{
    auto model = initialisedModel();
    Block in(64), out(64);
    in.fillNoise(3);
    const Block original = in;
    model->processReplace(in.pointers(), out.pointers(), 64);
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(in.samples[0][i], toInternalW(original.samples[0][i]));
        EXPECT_EQ(in.samples[1][i], original.samples[3][i]); // X
        EXPECT_EQ(in.samples[2][i], original.samples[1][i]); // Y
        EXPECT_EQ(in.samples[3][i], original.samples[2][i]); // Z
    }
    for (auto& channel : model->network().combs)
        for (const CombFilter& comb : channel)
            EXPECT_EQ(comb.delayLine.index, 64u);
    for (auto& channel : model->network().allpasses)
        for (const AllpassFilter& allpass : channel)
            EXPECT_EQ(allpass.delayLine.index, 64u);
}

TEST(BlockProcessing, WithoutWetTheOutputIsTheDryInputInItsOwnChannel)
{
    for (float dry : {1.0f, 0.5f}) {
        auto model = initialisedModel();
        model->setWet(0.0f);
        model->setDry(dry);
        Block in(300), out(300);
        in.fillNoise(4);
        const Block original = in;
        model->processReplace(in.pointers(), out.pointers(), 300);
        const float gain = model->network().dry;
        for (std::size_t i = 0; i < 300; ++i) {
            EXPECT_EQ(out.samples[0][i], toBoundaryW(toInternalW(original.samples[0][i]) * gain));
            for (std::size_t c = 1; c < 4; ++c)
                EXPECT_EQ(out.samples[c][i], original.samples[c][i] * gain + 0.0f);
        }
    }
}

TEST(BlockProcessing, SplittingABlockChangesNothing)
{
    for (bool mix : {false, true}) {
        auto whole = initialisedModel();
        auto split = initialisedModel();
        constexpr std::size_t kFrames = 5000;
        Block inWhole(kFrames), outWhole(kFrames);
        inWhole.fillNoise(5);
        outWhole.fillNoise(6, 0.5f);
        Block inSplit = inWhole, outSplit = outWhole;

        auto run = [mix](ReverbModel& m, Block& in, Block& out, std::size_t at, std::int32_t n) {
            if (mix)
                m.processMix(in.pointers(at), out.pointers(at), n);
            else
                m.processReplace(in.pointers(at), out.pointers(at), n);
        };
        run(*whole, inWhole, outWhole, 0, kFrames);
        std::mt19937 random(7);
        for (std::size_t at = 0; at < kFrames;) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 700, kFrames - at);
            run(*split, inSplit, outSplit, at, static_cast<std::int32_t>(n));
            at += n;
        }
        expectSameBits(outWhole, outSplit, mix ? "mix" : "replace");
    }
}

TEST(BlockProcessing, ReplacingAndAccumulatingAgreeWithoutScattering)
{
    for (float method : {0.0f, 1.0f}) {
        auto replacing = initialisedModel();
        auto accumulating = initialisedModel();
        for (ReverbModel* m : {replacing.get(), accumulating.get()}) {
            m->setScatter(0.0f);
            m->setMethod(method);
            m->setDry(0.25f);
        }
        Block inA(3000), outA(3000), outB(3000);
        inA.fillNoise(8);
        Block inB = inA;
        replacing->processReplace(inA.pointers(), outA.pointers(), 3000);
        accumulating->processMix(inB.pointers(), outB.pointers(), 3000);
        expectSameBits(outA, outB, method > 0.5f ? "A-format" : "W");
    }
}

TEST(BlockProcessing, AccumulatingAddsToTheOutputBeforeConvertingBack)
{
    auto replacing = initialisedModel();
    auto separate = initialisedModel();
    auto inPlace = initialisedModel();
    for (ReverbModel* m : {replacing.get(), separate.get(), inPlace.get()}) {
        m->setScatter(0.0f);
        m->setDry(0.5f);
    }
    constexpr std::size_t kFrames = 2000;
    Block in(kFrames), mixed(kFrames), reference(kFrames);
    in.fillNoise(9);
    mixed.fillNoise(10);
    const Block previous = mixed;
    Block inSeparate = in, inPlaceBlock = in, inReference = in;

    replacing->processReplace(inReference.pointers(), reference.pointers(), kFrames);
    separate->processMix(inSeparate.pointers(), mixed.pointers(), kFrames);
    inPlace->processMix(inPlaceBlock.pointers(), inPlaceBlock.pointers(), kFrames);

    // reference holds (m0 * sqrt2, m2, m3, m1); p is what the output held.
    for (std::size_t i = 0; i < kFrames; ++i) {
        const auto& p = previous.samples;
        const auto& r = reference.samples;
        EXPECT_EQ(mixed.samples[1][i], r[1][i] + p[2][i]);
        EXPECT_EQ(mixed.samples[2][i], r[2][i] + p[3][i]);
        EXPECT_EQ(mixed.samples[3][i], r[3][i] + p[1][i]);
        // In place, p is the converted input (W', X, Y, Z).
        const auto& x = in.samples;
        EXPECT_EQ(inPlaceBlock.samples[1][i], r[1][i] + x[1][i]);
        EXPECT_EQ(inPlaceBlock.samples[2][i], r[2][i] + x[2][i]);
        EXPECT_EQ(inPlaceBlock.samples[3][i], r[3][i] + x[3][i]);
    }
}

TEST(BlockProcessing, AccumulatingIntoSilenceEqualsReplacingWhenWIsOnlyDry)
{
    // Channel 0 of the accumulating form is (m0 + p0) * sqrt2. With no wet
    // signal m0 is W' * dry, which the test can form itself.
    auto model = initialisedModel();
    model->setWet(0.0f);
    model->setDry(0.75f);
    Block in(100), out(100);
    in.fillNoise(11);
    out.fillNoise(12);
    const Block original = in, previous = out;
    model->processMix(in.pointers(), out.pointers(), 100);
    for (std::size_t i = 0; i < 100; ++i) {
        const float m0 = toInternalW(original.samples[0][i]) * model->network().dry + 0.0f;
        EXPECT_EQ(out.samples[0][i], toBoundaryW(m0 + previous.samples[0][i]));
    }
}

TEST(BlockProcessing, FreezeHoldsTheTailWithoutLossAndLetsNoInputIn)
{
    auto model = initialisedModel();
    constexpr std::size_t kSecond = 44100;
    Block in(kSecond), out(kSecond);
    in.fillNoise(13);
    model->processReplace(in.pointers(), out.pointers(), kSecond);

    model->setMode(1.0f);
    model->mute(); // a suspend while frozen keeps the tail
    double first = 0.0, last = 0.0;
    for (int second = 0; second < 4; ++second) {
        Block silence(kSecond);
        if (second == 2)
            silence.fillNoise(14); // input is ignored while frozen
        model->processReplace(silence.pointers(), out.pointers(), kSecond);
        double e = 0.0;
        for (std::size_t c = 0; c < 4; ++c)
            e += out.energy(c, 0, kSecond);
        if (second == 0) first = e;
        last = e;
    }
    ASSERT_GT(first, 0.0);
    EXPECT_NEAR(last / first, 1.0, 0.05);

    // Unfrozen, mute empties the lines; only what the filter stores still
    // hold is written back, and that dies away.
    model->setMode(0.0f);
    model->mute();
    Block silence(kSecond);
    model->processReplace(silence.pointers(), out.pointers(), kSecond);
    double rest = 0.0;
    for (std::size_t c = 0; c < 4; ++c)
        rest += out.energy(c, 0, kSecond);
    EXPECT_LT(rest, 1e-3 * last);
}

TEST(BlockProcessing, FrozenFeedsAreZero)
{
    auto model = initialisedModel();
    model->setMode(1.0f);
    Block in(2000), out(2000);
    in.fillNoise(15);
    model->processReplace(in.pointers(), out.pointers(), 2000);
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_EQ(out.energy(c, 0, 2000), 0.0) << "empty network, no dry";
}

TEST(BlockProcessing, MethodThatIsNotANumberIsTheWMethod)
{
    auto nan = initialisedModel();
    auto w = initialisedModel();
    nan->setMethod(std::numeric_limits<float>::quiet_NaN());
    w->setMethod(0.0f);
    Block inNan(3000), outNan(3000), outW(3000);
    inNan.fillNoise(16);
    Block inW = inNan;
    nan->processReplace(inNan.pointers(), outNan.pointers(), 3000);
    w->processReplace(inW.pointers(), outW.pointers(), 3000);
    expectSameBits(outNan, outW, "NaN method");
}

TEST(BlockProcessing, AFormatOfAnOmnidirectionalSignalFeedsHalfTheWMethod)
{
    // With X = Y = Z = 0 all four A-format feeds are (W' * 0.5) * gain: the same
    // network state as the W method fed W / 2, whose W' is exactly half.
    auto aFormat = initialisedModel();
    auto wMethod = initialisedModel();
    wMethod->setMethod(0.0f);
    Block inA(2000), inW(2000), out(2000);
    std::mt19937 random(17);
    for (std::size_t i = 0; i < 2000; ++i) {
        inA.samples[0][i] = static_cast<float>(random() % 1000) / 1000.0f;
        inW.samples[0][i] = inA.samples[0][i] * 0.5f;
    }
    aFormat->processReplace(inA.pointers(), out.pointers(), 2000);
    wMethod->processReplace(inW.pointers(), out.pointers(), 2000);
    for (int c = 0; c < kNumChannels; ++c)
        for (int k = 0; k < kNumCombs; ++k)
            for (std::uint32_t i = 0; i < aFormat->network().combs[c][k].delayLine.capacity; ++i)
                ASSERT_EQ(aFormat->network().combs[c][k].delayLine.buffer[i], wMethod->network().combs[c][k].delayLine.buffer[i]);
}

TEST(BlockProcessing, RecoversFromNonFiniteInput)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3e38f};
    for (float value : bad) {
        auto model = initialisedModel();
        Block in(44100), out(44100);
        in.fillNoise(18);
        for (std::size_t c = 0; c < 4; ++c)
            in.samples[c][1000] = value;
        model->processReplace(in.pointers(), out.pointers(), 44100);
        // A non-finite sample is read as silence; the huge one passes
        // through the dry path (dry is 0 here) and the reverb is clean again
        // well within 50 ms (2205 frames).
        for (std::size_t i = 1000 + 2205; i < 44100; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                ASSERT_TRUE(std::isfinite(out.samples[c][i])) << value << " at " << i;
        // And it keeps reverberating the finite input that follows.
        EXPECT_GT(out.energy(0, 40000, 44100), 0.0);
    }
}

TEST(BlockProcessing, BadValuesThatNeverEnterTheNetworkLeaveTheTailAlone)
{
    // The W method feeds only W into the network, so a huge X reaches the
    // output through the dry path alone; in the accumulating form a NaN
    // already in the host's output buffer does the same. The guard sees
    // either, but neither may cost the frozen tail.
    for (bool mix : {false, true}) {
        auto hit = initialisedModel();
        auto clean = initialisedModel();
        Block burst(3000), out(3000);
        burst.fillNoise(19);
        for (ReverbModel* m : {hit.get(), clean.get()}) {
            m->setMethod(0.0f);
            Block in = burst;
            m->processReplace(in.pointers(), out.pointers(), 3000);
            m->setMode(1.0f);
        }
        Block inHit(512), inClean(512), outHit(512), outClean(512);
        if (mix)
            outHit.samples[1][10] = std::numeric_limits<float>::quiet_NaN();
        else
            inHit.samples[3][10] = 1e20f;
        if (mix) {
            hit->processMix(inHit.pointers(), outHit.pointers(), 512);
            clean->processMix(inClean.pointers(), outClean.pointers(), 512);
        } else {
            hit->processReplace(inHit.pointers(), outHit.pointers(), 512);
            clean->processReplace(inClean.pointers(), outClean.pointers(), 512);
        }
        ASSERT_EQ(hit->network().networkSearches, 1u);
        for (int c = 0; c < kNumChannels; ++c)
            for (int k = 0; k < kNumCombs; ++k)
                for (std::uint32_t i = 0; i < hit->network().combs[c][k].delayLine.capacity; ++i)
                    ASSERT_EQ(hit->network().combs[c][k].delayLine.buffer[i], clean->network().combs[c][k].delayLine.buffer[i]);
        EXPECT_GT(outClean.energy(0, 0, 512), 0.0) << "the tail is still there";
    }
}

TEST(BlockProcessing, RecoversFromARunawayNetwork)
{
    // Finite values so large that the weighting's sums overflow, while every
    // value held stays finite: the network is cleared too, not left to drive
    // infinities out for the seconds the largest room takes to decay.
    auto model = initialisedModel();
    model->setRoomSize(1.0f);
    for (auto& channel : model->network().combs)
        for (CombFilter& comb : channel)
            for (std::uint32_t i = 0; i < comb.delayLine.capacity; ++i)
                comb.delayLine.buffer[i] = 1e37f;
    Block in(44100), out(44100);
    in.fillNoise(20);
    model->processReplace(in.pointers(), out.pointers(), 44100);
    for (std::size_t i = 2205; i < 44100; ++i)
        for (std::size_t c = 0; c < 4; ++c)
            ASSERT_TRUE(std::isfinite(out.samples[c][i])) << i;
}

TEST(BlockProcessing, RecoversFromAnEnormousFiniteBurst)
{
    // A finite burst near the top of the float range fills the largest,
    // undamped room (or a frozen one) with values that overflow the mix long
    // after the input has gone silent, unless the network is cleared; also
    // when no wet signal shows the burst until the wet level is raised.
    struct Case { float amplitude; bool freezeAfter, wetAfter; };
    for (const Case& k : {Case{7e37f, false, false}, Case{6e37f, true, false}, Case{7e37f, false, true}}) {
        auto model = initialisedModel();
        model->setWet(k.wetAfter ? 0.0f : 1.0f);
        model->setRoomSize(1.0f);
        model->setDamp(0.0f);
        constexpr std::size_t kBurst = 8820, kFrames = kBurst + 5 * 44100;
        Block in(kFrames), out(kFrames);
        std::mt19937 random(5);
        for (std::size_t i = 0; i < kBurst; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                in.samples[c][i] = k.amplitude * (static_cast<float>(random() % 2001) / 1000.0f - 1.0f);
        model->processReplace(in.pointers(), out.pointers(), kBurst);
        if (k.freezeAfter)
            model->setMode(1.0f);
        constexpr std::size_t kQuiet = 44100; // wet raised after a second of silence
        model->processReplace(in.pointers(kBurst), out.pointers(kBurst), kQuiet);
        model->setWet(1.0f);
        model->processReplace(in.pointers(kBurst + kQuiet), out.pointers(kBurst + kQuiet),
                              kFrames - kBurst - kQuiet);
        for (std::size_t i = kBurst + 2205; i < kFrames; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                ASSERT_TRUE(std::isfinite(out.samples[c][i])) << k.amplitude << " at " << i;
    }
}

} // namespace
} // namespace halvorin
