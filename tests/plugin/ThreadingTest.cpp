// A host that automates from one thread while its audio thread processes.
// Run under the thread sanitizer this shows the handoff is free of races;
// in every build it checks that the audio stays finite and that readbacks
// and displays follow each change at once.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace halvorin::test {
namespace {

constexpr auto kRunTime = std::chrono::seconds(2);
constexpr std::int32_t kBlockFrames = 256;

TEST(Threads, AutomationWhileProcessing)
{
    PluginInstance plugin;
    AEffect* effect = plugin.effect();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> audioFinite{true};

    std::thread audio([&] {
        AudioBlock output(kBlockFrames);
        for (std::uint32_t seed = 0; !stop.load(std::memory_order_relaxed); ++seed) {
            AudioBlock input = noiseBlock(kBlockFrames, seed % 64);
            if (seed % 2 == 0)
                effect->processReplacing(effect, input.pointers.data(), output.pointers.data(), kBlockFrames);
            else
                effect->process(effect, input.pointers.data(), output.pointers.data(), kBlockFrames);
            for (const auto& channel : output.channels)
                for (float sample : channel)
                    if (!std::isfinite(sample))
                        audioFinite.store(false, std::memory_order_relaxed);
            if (seed % 2 == 1)
                output = AudioBlock(kBlockFrames); // the accumulating entry adds: start again from silence
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    const float nan = std::numeric_limits<float>::quiet_NaN();
    long changes = 0;
    long readbackFailures = 0;
    const auto end = std::chrono::steady_clock::now() + kRunTime;
    std::uint32_t state = 12345;
    while (std::chrono::steady_clock::now() < end) {
        for (VstInt32 index = 0; index < kParameterCount; ++index) {
            state = state * 1664525u + 1013904223u;
            // Mostly in range, sometimes beyond it or NaN, as automation may send.
            float value = static_cast<float>(state >> 8) * 0x1p-24f * 1.2f - 0.1f;
            if (state % 97 == 0)
                value = nan;
            plugin.set(index, value);
            const float readback = plugin.get(index);
            if (!(readback >= 0.0f && readback <= 1.0000001f))
                ++readbackFailures;
            if (index == kMode && !std::isnan(value) &&
                (readback == 1.0f) != (std::fmin(value, 1.0f) >= 0.5f))
                ++readbackFailures;
            if (plugin.display(index).empty() || plugin.text(effGetParamName, index).empty())
                ++readbackFailures;
            ++changes;
        }
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(readbackFailures, 0);
    EXPECT_TRUE(audioFinite.load());
    EXPECT_GT(blocks.load(), 10);
    EXPECT_GT(changes, 1000);
    std::printf("%ld parameter changes while %ld blocks were processed\n", changes, blocks.load());
}

} // namespace
} // namespace halvorin::test
