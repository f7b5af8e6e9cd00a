// Audio through the record's process entries, compared bit for bit with a
// ReverbModel driven directly by the same calls.

#include "PluginHost.h"

#include "ApplySetting.h"
#include "ReverbModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace halvorin::test {
namespace {

// One plug-in instance and one model, given the same calls in the same order
// by a host that never overlaps them.
class PluginAndModel {
public:
    explicit PluginAndModel(float modelRate = 44100.0f)
        : model(std::make_unique<ReverbModel>())
    {
        model->init(modelRate);
    }

    void set(VstInt32 index, float value)
    {
        plugin.set(index, value);
        applySetting(*model, static_cast<Setting>(index), value);
    }
    void suspend()
    {
        plugin.suspend();
        model->mute();
    }
    void resume()
    {
        plugin.resume();
        model->mute();
    }

    // Processes the same input through both (replacing or accumulating onto
    // the same prior output) and compares outputs and rewritten inputs.
    testing::AssertionResult replace(const AudioBlock& input) { return run(input, false, 0); }
    testing::AssertionResult mix(const AudioBlock& input, std::uint32_t priorSeed)
    {
        return run(input, true, priorSeed);
    }

    AudioBlock lastOutput{1};
    PluginInstance plugin;
    std::unique_ptr<ReverbModel> model;

private:
    testing::AssertionResult run(const AudioBlock& input, bool accumulate, std::uint32_t priorSeed)
    {
        AudioBlock pluginInput = input;
        AudioBlock modelInput = input;
        AudioBlock pluginOutput = accumulate ? noiseBlock(input.frames, priorSeed) : AudioBlock(input.frames);
        AudioBlock modelOutput = pluginOutput;
        AEffect* effect = plugin.effect();
        if (accumulate) {
            effect->process(effect, pluginInput.pointers.data(), pluginOutput.pointers.data(), input.frames);
            model->processMix(modelInput.pointers.data(), modelOutput.pointers.data(), input.frames);
        } else {
            effect->processReplacing(effect, pluginInput.pointers.data(), pluginOutput.pointers.data(),
                                     input.frames);
            model->processReplace(modelInput.pointers.data(), modelOutput.pointers.data(), input.frames);
        }
        std::string difference;
        if (!sameBits(pluginOutput, modelOutput, &difference))
            return testing::AssertionFailure() << "output differs at " << difference;
        if (!sameBits(pluginInput, modelInput, &difference))
            return testing::AssertionFailure() << "rewritten input differs at " << difference;
        lastOutput = pluginOutput;
        return testing::AssertionSuccess();
    }
};

TEST(Processing, MatchesTheModelDrivenDirectly)
{
    PluginAndModel pair;
    std::uint32_t seed = 1;
    // Processing before the host ever resumes.
    EXPECT_TRUE(pair.replace(noiseBlock(300, seed++)));
    pair.resume();
    EXPECT_TRUE(pair.replace(noiseBlock(64, seed++)));

    // Changes between blocks take effect from the next block's first frame.
    pair.set(kRoomSize, 0.9f);
    pair.set(kDamping, 0.1f);
    pair.set(kDryLevel, 0.5f);
    EXPECT_TRUE(pair.replace(noiseBlock(1, seed++)));
    EXPECT_TRUE(pair.replace(noiseBlock(0, seed++)));
    pair.set(kWetLevel, 0.8f);
    pair.set(kWetLevel, 0.2f); // only the later value counts, as for the model
    pair.set(kSpread, 0.3f);
    pair.set(kScatterCoefficient, 0.35f);
    EXPECT_TRUE(pair.replace(noiseBlock(1000, seed++)));
    pair.set(kReverbMethod, 0.0f);
    pair.set(kBackFront, 0.8f);
    pair.set(kLeftRight, 0.1f);
    pair.set(kDownUp, 0.65f);
    EXPECT_TRUE(pair.mix(noiseBlock(513, seed++), 77));
    pair.set(kMode, 1.0f);
    EXPECT_TRUE(pair.replace(noiseBlock(700, seed++)));
    pair.suspend();
    pair.resume();
    EXPECT_TRUE(pair.replace(noiseBlock(256, seed++)));
    pair.set(kMode, 0.2f);
    pair.set(kReverbMethod, 0.9f);
    pair.set(kRoomSize, 1.0f);
    pair.set(kDamping, 0.0f);
    EXPECT_TRUE(pair.mix(noiseBlock(2048, seed++), 78));
    pair.suspend();
    pair.set(kDryLevel, 1.0f);
    pair.resume();
    EXPECT_TRUE(pair.replace(noiseBlock(333, seed++)));
}

// A fresh instance is fully wet (Dry level -oo), as on a send: a NaN or an
// infinity in its input is silence, not a NaN in the host's mix, through
// either entry, in place or apart.
TEST(Processing, NonFiniteInputGivesFiniteOutputWhenFullyWet)
{
    for (const bool accumulate : {false, true}) {
        for (const bool inPlace : {false, true}) {
            PluginInstance plugin;
            plugin.resume();
            AudioBlock input = noiseBlock(2048, 3);
            input.channels[0][5] = std::numeric_limits<float>::quiet_NaN();
            input.channels[1][700] = std::numeric_limits<float>::infinity();
            input.channels[3][1500] = -std::numeric_limits<float>::infinity();
            input.channels[2][2047] = -std::numeric_limits<float>::quiet_NaN();
            AudioBlock output = accumulate ? noiseBlock(2048, 4) : AudioBlock(2048);
            AudioBlock& written = inPlace ? input : output;
            AEffect* effect = plugin.effect();
            const auto entry = accumulate ? effect->process : effect->processReplacing;
            entry(effect, input.pointers.data(), written.pointers.data(), 2048);
            for (std::size_t c = 0; c < 4; ++c)
                for (std::size_t i = 0; i < 2048; ++i)
                    ASSERT_TRUE(std::isfinite(written.channels[c][i]))
                        << (accumulate ? "process" : "processReplacing") << (inPlace ? " in place" : "")
                        << ": channel " << c << ", frame " << i;
        }
    }
}

TEST(Processing, AccumulatingEntryAddsToTheOutput)
{
    PluginAndModel pair;
    pair.set(kDryLevel, 0.25f);
    for (std::uint32_t block = 0; block < 6; ++block) {
        const AudioBlock input = noiseBlock(400, block);
        ASSERT_TRUE(pair.mix(input, 100 + block));
        const AudioBlock prior = noiseBlock(400, 100 + block);
        EXPECT_FALSE(sameBits(pair.lastOutput, prior)) << "nothing was added";
    }
    // Then the replacing entry on the same state.
    EXPECT_TRUE(pair.replace(noiseBlock(400, 9)));
}

TEST(Processing, DoublePrecisionEntryWritesNothing)
{
    PluginAndModel pair;
    EXPECT_TRUE(pair.replace(noiseBlock(128, 1)));

    std::vector<double> channels[8];
    double* inputs[4];
    double* outputs[4];
    for (int c = 0; c < 4; ++c) {
        channels[c].assign(64, 0.25 * c + 0.125);
        channels[c + 4].assign(64, -0.5 * c - 0.375);
        inputs[c] = channels[c].data();
        outputs[c] = channels[c + 4].data();
    }
    AEffect* effect = pair.plugin.effect();
    effect->processDoubleReplacing(effect, inputs, outputs, 64);
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(channels[c][static_cast<std::size_t>(i)], 0.25 * c + 0.125);
            EXPECT_EQ(channels[c + 4][static_cast<std::size_t>(i)], -0.5 * c - 0.375);
        }
    }
    // Nor did it move the reverb on.
    EXPECT_TRUE(pair.replace(noiseBlock(128, 2)));
}

TEST(Processing, SampleRateChangeKeepsTheTuningOf44100)
{
    PluginAndModel at44100(44100.0f);
    at44100.plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    at44100.plugin.dispatch(effSetBlockSize, 0, 256);
    at44100.plugin.dispatch(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 48000.0f);
    at44100.suspend();
    at44100.resume();

    AudioBlock impulse(4096);
    impulse.channels[0][0] = 1.0f;
    EXPECT_TRUE(at44100.replace(impulse));

    // A model tuned for 48 kHz answers differently: the comparison can tell.
    PluginAndModel at48000(48000.0f);
    EXPECT_FALSE(at48000.replace(impulse));
}

class SuspendAndResume : public testing::TestWithParam<bool> {};

TEST_P(SuspendAndResume, ClearTheTailUnlessFrozen)
{
    const bool useSuspend = GetParam();
    for (const bool frozen : {false, true}) {
        PluginAndModel pair;
        ASSERT_TRUE(pair.replace(noiseBlock(4096, 5)));
        if (frozen)
            pair.set(kMode, 1.0f); // right before, with no block in between
        if (useSuspend)
            pair.suspend();
        else
            pair.resume();
        ASSERT_TRUE(pair.replace(AudioBlock(1024)));
        // The shortest comb delay is over 1000 samples: until then a cleared
        // network gives silence, and a frozen one its tail.
        EXPECT_EQ(allZero(pair.lastOutput, 1000), !frozen) << (frozen ? "frozen" : "not frozen");
    }
}

INSTANTIATE_TEST_SUITE_P(Processing, SuspendAndResume, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "Suspend" : "Resume";
                         });

} // namespace
} // namespace halvorin::test
