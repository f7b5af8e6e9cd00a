// Effects share no mutable state: sixty-four of them processing at once on
// eight threads give, bit for bit, what each gives on its own. Also run under
// the thread sanitizer, which sees any state they do share.

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace halvorin::test {
namespace {

constexpr std::uint32_t kInstances = 64;
constexpr std::uint32_t kThreads = 8;
constexpr int kBlocks = 12;

std::uint32_t mixBits(std::uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

// One effect and what its host sends it: settings of its own, blocks of odd
// lengths through both process entries, and a few changes on the way (a
// method switch, a new room size, for some a freeze). Every call depends only
// on the instance number, so each run of it is the same.
class ScriptedInstance {
public:
    explicit ScriptedInstance(std::uint32_t instanceNumber) : number(instanceNumber)
    {
        for (VstInt32 index = 0; index < kParameterCount; ++index)
            plugin.set(index, static_cast<float>(random() % 1001) / 1000.0f);
        plugin.set(kMode, 0.0f);
        plugin.set(kWetLevel, 0.5f + static_cast<float>(random() % 501) / 1000.0f);
        plugin.resume();
    }

    bool finished() const { return block == kBlocks; }

    void processNextBlock()
    {
        if (block == kBlocks / 2) {
            plugin.set(kReverbMethod, block % 2 == 0 ? 1.0f : 0.0f);
            plugin.set(kRoomSize, static_cast<float>(random() % 1001) / 1000.0f);
            if (number % 4 == 3)
                plugin.set(kMode, 1.0f);
        }
        const auto frames = static_cast<std::int32_t>(1 + random() % 700);
        const std::uint32_t seed = number * 1000 + static_cast<std::uint32_t>(block);
        AudioBlock input = noiseBlock(frames, seed);
        AEffect* effect = plugin.effect();
        if (block % 3 == 2) {
            AudioBlock output = noiseBlock(frames, seed + 500); // what the accumulating entry adds to
            effect->process(effect, input.pointers.data(), output.pointers.data(), frames);
            append(output);
        } else {
            AudioBlock output(frames);
            effect->processReplacing(effect, input.pointers.data(), output.pointers.data(), frames);
            append(output);
        }
        ++block;
    }

    std::uint32_t instance() const { return number; }
    const std::vector<float>& outputs() const { return samples; }

private:
    std::uint32_t random() { return mixBits(number * 7919u + draws++); }

    void append(const AudioBlock& output)
    {
        for (const auto& channel : output.channels)
            samples.insert(samples.end(), channel.begin(), channel.end());
    }

    std::uint32_t number;
    std::uint32_t draws = 0;
    int block = 0;
    PluginInstance plugin;
    std::vector<float> samples;
};

std::vector<float> processAlone(std::uint32_t number)
{
    ScriptedInstance instance(number);
    while (!instance.finished())
        instance.processNextBlock();
    return instance.outputs();
}

// Returns the index of the first sample whose bits differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (bitsOf(a[i]) != bitsOf(b[i]))
            return static_cast<long>(i);
    return -1;
}

TEST(ManyInstances, ProcessingTogetherOnEightThreadsMatchesProcessingAlone)
{
    std::vector<std::vector<float>> alone(kInstances);
    for (std::uint32_t number = 0; number < kInstances; ++number)
        alone[number] = processAlone(number);

    // Each thread creates its eight effects, waits for the others, then
    // processes its effects block by block in turn, so that all 64 are in
    // the middle of their runs at the same time.
    std::vector<std::vector<float>> together(kInstances);
    std::latch ready(kThreads);
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<ScriptedInstance>> mine;
            for (std::uint32_t number = t; number < kInstances; number += kThreads)
                mine.push_back(std::make_unique<ScriptedInstance>(number));
            ready.arrive_and_wait();
            for (int block = 0; block < kBlocks; ++block)
                for (auto& instance : mine)
                    instance->processNextBlock();
            for (auto& instance : mine)
                together[instance->instance()] = instance->outputs();
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (std::uint32_t number = 0; number < kInstances; ++number) {
        EXPECT_EQ(alone[number].size(), together[number].size()) << "instance " << number;
        EXPECT_EQ(firstDifference(alone[number], together[number]), -1) << "instance " << number;
    }
    // The instances really do differ, so a mixed-up state would show.
    for (std::uint32_t number = 1; number < kInstances; ++number)
        EXPECT_NE(firstDifference(alone[0], alone[number]), -1) << "instance " << number;
}

} // namespace
} // namespace halvorin::test
