// The LV2 edition renders the same bits as the VST2 plug-in for the same
// settings, however the host drives it.

#include "Lv2Host.h"
#include "ParameterTable.h"
#include "VstReference.h"

#include "Ports.h"
#include "PortConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace halvorin::test {
namespace {

void expectSameBits(const AudioBlock& lv2, const AudioBlock& vst)
{
    std::string difference;
    EXPECT_TRUE(sameBits(lv2, vst, &difference)) << difference;
}

TEST(Lv2Render, DefaultPortValuesReachTheModelAsTheVstDefaults)
{
    for (std::uint32_t i = 0; i < lv2::kNumControlPorts; ++i) {
        const lv2::ControlPort& port = lv2::kControlPorts[i];
        SCOPED_TRACE(std::string(port.symbol));
        EXPECT_EQ(bitsOf(lv2::settingValue(port, port.defaultValue)), bitsOf(kParameters[i].defaultValue));
    }
}

struct SettingsCase {
    const char* name;
    std::vector<std::pair<const char*, float>> ports;
    HostValues hostValues;
};

// Each case in both forms: the LV2 port values and the VST2 host values that
// must sound the same.
const SettingsCase kSettingsCases[] = {
    {"defaults", {}, {}},
    {"the documented example",
     {{"room_size", 0.9f}, {"damping", 75}, {"spread", 50}, {"method", 0}, {"left_right", 50}, {"down_up", -50}},
     {{kRoomSize, 0.9f}, {kDamping, 0.75f}, {kSpread, 0.5f}, {kReverbMethod, 0}, {kLeftRight, 0.75f},
      {kDownUp, 0.25f}}},
    {"levels in dB", {{"wet_level", -6}, {"dry_level", 0}},
     {{kWetLevel, std::pow(10.0f, -6.0f / 20.0f) / 3.0f}, {kDryLevel, 0.5f}}},
    {"levels at the top and below the floor", {{"wet_level", 9.542425f}, {"dry_level", -200}},
     {{kWetLevel, std::pow(10.0f, 9.542425f / 20.0f) / 3.0f}, {kDryLevel, 0}}},
    {"scatter and front", {{"scatter", 0.125f}, {"front_back", 100}, {"damping", 0}},
     {{kScatterCoefficient, 0.25f}, {kBackFront, 1}, {kDamping, 0}}},
    {"largest room, no spread", {{"room_size", 1}, {"spread", 0}, {"down_up", 100}},
     {{kRoomSize, 1}, {kSpread, 0}, {kDownUp, 1}}},
    // Out of range, ports are clamped into [0, 1] as the VST2 plug-in clamps
    // host values; a NaN leaves the setting as it was.
    {"out of range", {{"room_size", 5}, {"damping", -30}, {"left_right", 400}},
     {{kRoomSize, 1}, {kDamping, 0}, {kLeftRight, 1}}},
    {"not a number", {{"room_size", std::numeric_limits<float>::quiet_NaN()}}, {}},
};

TEST(Lv2Render, SettingsInBothFormsRenderTheSameBits)
{
    const AudioBlock input = burstThenSilence(2000, 12000, 3);
    for (const SettingsCase& settings : kSettingsCases) {
        SCOPED_TRACE(settings.name);
        Lv2Instance lv2;
        for (const auto& [symbol, value] : settings.ports)
            lv2.set(symbol, value);
        lv2.activate();
        expectSameBits(lv2.process(input), processVst(settings.hostValues, input));
    }
}

TEST(Lv2Render, ChangesBetweenBlocksAndFreezeFollowTheVst)
{
    Lv2Instance lv2;
    lv2.activate();
    PluginInstance vst;
    vst.resume();
    struct Step {
        const char* symbol;
        float portValue;
        VstInt32 index;
        float hostValue;
        bool silentInput;
    };
    const Step steps[] = {
        {"room_size", 0.8f, kRoomSize, 0.8f, false},
        {"damping", 20, kDamping, 0.2f, false},
        {"mode", 1, kMode, 1, true},   // freeze: the tail is held
        {"method", 0, kReverbMethod, 0, true},
        {"mode", 0, kMode, 0, false},  // and let go
        {"wet_level", -3, kWetLevel, std::pow(10.0f, -3.0f / 20.0f) / 3.0f, false},
        {"front_back", -40, kBackFront, 0.3f, true},
    };
    std::uint32_t seed = 10;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.symbol);
        lv2.set(step.symbol, step.portValue);
        vst.set(step.index, step.hostValue);
        const AudioBlock input = step.silentInput ? AudioBlock(1500) : noiseBlock(1500, seed++);
        const AudioBlock lv2Output = lv2.process(input);
        expectSameBits(lv2Output, processVst(vst, input));
        EXPECT_FALSE(allZero(lv2Output, lv2Output.frames)) << "nothing to compare";
    }
}

TEST(Lv2Render, AnyRunLengthAndInPlaceBuffersGiveTheSameBits)
{
    const AudioBlock input = burstThenSilence(3000, 9000, 7);
    PluginInstance vst;
    const AudioBlock expected = processVst(vst, input);
    // Odd lengths, and lengths around the plug-in's internal chunk of 1024.
    for (const std::int32_t framesPerRun : {1, 7, 333, 1023, 1024, 1025, 4097, 9000}) {
        SCOPED_TRACE(framesPerRun);
        Lv2Instance lv2;
        expectSameBits(lv2.process(input, framesPerRun), expected);
    }
    Lv2Instance inPlace;
    expectSameBits(inPlace.processInPlace(input), expected);
}

TEST(Lv2Render, TheHostRateDoesNotRetuneTheModel)
{
    const AudioBlock input = burstThenSilence(1000, 6000, 5);
    PluginInstance vst;
    const AudioBlock expected = processVst(vst, input);
    for (const double rate : {22050.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        Lv2Instance lv2(rate);
        expectSameBits(lv2.process(input), expected);
    }
}

double energy(const AudioBlock& block)
{
    double sum = 0.0;
    for (const auto& channel : block.channels)
        for (const float sample : channel)
            sum += static_cast<double>(sample) * static_cast<double>(sample);
    return sum;
}

TEST(Lv2Render, DeactivationClearsTheTailUnlessFrozen)
{
    const AudioBlock burst = noiseBlock(2000, 21);
    const AudioBlock silence(4000);
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "normal");
        Lv2Instance lv2;
        Lv2Instance uninterrupted;
        PluginInstance vst;
        lv2.activate();
        uninterrupted.activate();
        vst.resume();
        expectSameBits(lv2.process(burst), processVst(vst, burst));
        uninterrupted.process(burst);
        // Frozen right before deactivation, with no run in between: the
        // freeze still keeps the tail, as it does before a VST2 suspend.
        if (frozen) {
            lv2.set("mode", 1);
            uninterrupted.set("mode", 1);
            vst.set(kMode, 1);
        }
        lv2.deactivate();
        vst.suspend();
        lv2.activate();
        vst.resume();
        const AudioBlock after = lv2.process(silence);
        expectSameBits(after, processVst(vst, silence));
        const AudioBlock tail = uninterrupted.process(silence);
        if (frozen) {
            expectSameBits(after, tail); // the tail was kept whole
        } else {
            // Only what the combs' lowpass states still hold comes out.
            EXPECT_LT(energy(after), 1e-3 * energy(tail));
        }
    }
}

TEST(Lv2Render, NonFiniteInputIsGuardedAsInTheVst)
{
    AudioBlock input = noiseBlock(5000, 9);
    input.channels[0][100] = std::numeric_limits<float>::infinity();
    input.channels[2][2500] = std::numeric_limits<float>::quiet_NaN();
    Lv2Instance lv2;
    PluginInstance vst;
    // One run, so that the guard checks the same chunks in both editions.
    const AudioBlock lv2Output = lv2.process(input);
    expectSameBits(lv2Output, processVst(vst, input));
    // Fully wet by default: the non-finite samples are silence, not NaN.
    const AudioBlock later = lv2.process(noiseBlock(3000, 4));
    for (const AudioBlock* block : {&lv2Output, &later})
        for (const auto& channel : block->channels)
            for (const float sample : channel)
                ASSERT_TRUE(std::isfinite(sample));
}

} // namespace
} // namespace halvorin::test
