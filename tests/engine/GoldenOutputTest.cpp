// Absolute digests of the output bits of a small table of renders, recorded
// once from the reference path. Every other test of the kernels compares one
// path with another; this one pins what all of them must produce, so a change
// that moves every path the same way (a constant, a scaling, the order of an
// operation) fails here.

#include "ApplySetting.h"
#include "ReverbModel.h"
#include "kernels/KernelDispatch.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace halvorin {
namespace {

// A fixed generator, so the noise is the same with every standard library.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}

    // Uniform in [-1, 1), from the top 24 bits of a 32-bit xorshift.
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<std::int32_t>(state & 0xffffff00u)) * 0x1p-31f;
    }

private:
    std::uint32_t state;
};

// FNV-1a over the bit patterns of the samples.
class Digest {
public:
    void add(float sample)
    {
        std::uint32_t bits = std::bit_cast<std::uint32_t>(sample);
        for (int byte = 0; byte < 4; ++byte) {
            value = (value ^ (bits & 0xffu)) * 0x100000001b3ull;
            bits >>= 8;
        }
    }
    std::uint64_t value = 0xcbf29ce484222325ull;
};

enum class Source { Impulse, NoiseBurst };

struct Render {
    const char* name;
    float rate;
    Source source;
    BlockForm form;
    std::vector<std::pair<Setting, float>> settings; // applied after init
    std::uint64_t digest;                             // of the reference path's outputs
    bool freezeHalfway = false;                       // mode set to freeze after half the frames
};

constexpr std::int32_t kFrames = 6000;
// Blocks of varied length, so the renders pass through whole sub-blocks,
// runs that wrap around line ends and the reference-kernel tails.
constexpr std::array<std::int32_t, 5> kBlockPattern = {256, 37, 1024, 3, 130};

// One channel set of the source: a directional impulse (different on every
// channel) or a burst of noise that stops a third of the way in.
std::array<std::vector<float>, kNumChannels> sourceSignal(Source source)
{
    std::array<std::vector<float>, kNumChannels> in;
    for (auto& channel : in)
        channel.assign(kFrames, 0.0f);
    if (source == Source::Impulse) {
        const float impulse[kNumChannels] = {1.0f, 0.5f, -0.25f, 0.75f}; // W, Y, Z, X
        for (int c = 0; c < kNumChannels; ++c)
            in[static_cast<std::size_t>(c)][0] = impulse[c];
    } else {
        Noise noise(0x1234567u);
        for (std::int32_t i = 0; i < kFrames / 3; ++i)
            for (auto& channel : in)
                channel[static_cast<std::size_t>(i)] = 0.5f * noise.next();
    }
    return in;
}

std::uint64_t renderDigest(const Render& render)
{
    ReverbModel model;
    model.init(render.rate);
    for (const auto& [setting, value] : render.settings)
        applySetting(model, setting, value);

    auto in = sourceSignal(render.source);
    std::array<std::vector<float>, kNumChannels> out;
    Noise bed(0xbeefu); // what the host's output buffers hold before a mixing block
    for (auto& channel : out) {
        channel.resize(kFrames);
        for (float& v : channel)
            v = render.form == BlockForm::Mix ? 0.25f * bed.next() : 0.0f;
    }

    std::int32_t done = 0;
    for (std::size_t b = 0; done < kFrames; ++b) {
        if (render.freezeHalfway && done >= kFrames / 2 && !model.isFrozen())
            model.setMode(1.0f);
        const std::int32_t n = std::min(kBlockPattern[b % kBlockPattern.size()], kFrames - done);
        float* inputs[kNumChannels];
        float* outputs[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c) {
            inputs[c] = in[static_cast<std::size_t>(c)].data() + done;
            outputs[c] = out[static_cast<std::size_t>(c)].data() + done;
        }
        if (render.form == BlockForm::Replace)
            model.processReplace(inputs, outputs, n);
        else
            model.processMix(inputs, outputs, n);
        done += n;
    }

    Digest digest;
    for (const auto& channel : out)
        for (float v : channel)
            digest.add(v);
    return digest.value;
}

const std::vector<Render>& renders()
{
    using enum Setting;
    constexpr float kAFormat = 1.0f; // the default
    constexpr float kW = 0.0f;
    static const std::vector<Render> table = {
        {"impulse, W, replace", 44100.0f, Source::Impulse, BlockForm::Replace, {{Method, kW}}, 0x0109c49e1f158b7full},
        {"impulse, W, mix", 44100.0f, Source::Impulse, BlockForm::Mix, {{Method, kW}}, 0xf1bfd353fd45c729ull},
        {"impulse, A-format, replace", 44100.0f, Source::Impulse, BlockForm::Replace, {{Method, kAFormat}}, 0x119ff18c9fa24007ull},
        {"impulse, A-format, mix", 44100.0f, Source::Impulse, BlockForm::Mix, {{Method, kAFormat}}, 0x0cee1642a22519e3ull},
        {"noise, W, replace", 44100.0f, Source::NoiseBurst, BlockForm::Replace, {{Method, kW}}, 0xe13c9b7fcfc3452aull},
        {"noise, A-format, mix", 44100.0f, Source::NoiseBurst, BlockForm::Mix, {{Method, kAFormat}}, 0xaac330497a2b8c30ull},
        {"noise, directional, A-format, replace", 44100.0f, Source::NoiseBurst, BlockForm::Replace,
         {{Method, kAFormat}, {FrontBack, 0.2f}, {LeftRight, 0.9f}, {DownUp, 0.35f}, {Scatter, 0.8f}}, 0xcd810fb59d6bd9c8ull},
        {"noise, directional, W, mix", 44100.0f, Source::NoiseBurst, BlockForm::Mix,
         {{Method, kW}, {FrontBack, 0.85f}, {LeftRight, 0.1f}, {DownUp, 0.6f}}, 0x7a41a92b99262517ull},
        {"noise, large room, damped, wide, wet, W, replace", 44100.0f, Source::NoiseBurst, BlockForm::Replace,
         {{Method, kW}, {RoomSize, 0.95f}, {Damp, 0.7f}, {Width, 1.0f}, {Wet, 0.8f}, {Dry, 0.1f}}, 0x357172934c71a61full},
        {"noise, frozen halfway, A-format, replace", 44100.0f, Source::NoiseBurst, BlockForm::Replace,
         {{Method, kAFormat}, {RoomSize, 0.7f}}, 0x43d6ba825ce5e5a8ull, true},
        {"noise, frozen halfway, W, mix", 44100.0f, Source::NoiseBurst, BlockForm::Mix, {{Method, kW}}, 0xe7db6fcfa4c20e27ull, true},
        {"impulse, W, replace, 48 kHz", 48000.0f, Source::Impulse, BlockForm::Replace, {{Method, kW}}, 0x46781557238f7a24ull},
        {"noise, A-format, mix, 48 kHz", 48000.0f, Source::NoiseBurst, BlockForm::Mix,
         {{Method, kAFormat}, {LeftRight, 0.3f}}, 0x6bd457e2f1008f86ull},
    };
    return table;
}

class GoldenOutput : public ::testing::Test {
protected:
    void TearDown() override { setKernelOverride(KernelPath::Automatic); }
};

TEST_F(GoldenOutput, EveryPathRendersTheRecordedDigests)
{
    for (KernelPath path : pathsOfThisMachine()) {
        ASSERT_TRUE(setKernelOverride(path));
        for (const Render& render : renders()) {
            const std::uint64_t digest = renderDigest(render);
            char found[32];
            std::snprintf(found, sizeof found, "0x%016" PRIx64, digest);
            EXPECT_EQ(digest, render.digest) << render.name << " on " << kernelPathName(path) << ": " << found;
        }
    }
}

} // namespace
} // namespace halvorin
