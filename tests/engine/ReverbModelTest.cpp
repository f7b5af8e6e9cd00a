/*
 * Checks how a reverb model turns its sample rate and settings into delay lengths and filter
 * coefficients, without running audio through it. Each test starts from a freshly initialised
 * model, changes it through the setters, then reads the result from the getters and from the
 * network those setters write to. Floats are compared exactly, so a reordered or rescaled
 * calculation that shifts a result by one rounding step fails. Several expectations depend on
 * settings made earlier in the same test, so the order of calls matters.
 */
#include "ReverbModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace halvorin {
namespace {

// Settings are left as init makes them, so callers can state expected values against the defaults.
// The literal lengths and buffer indices in the tests hold only for the default rate.
std::unique_ptr<ReverbModel> initialisedModel(float rate = 44100.0f)
{
    auto model = std::make_unique<ReverbModel>();
    model->init(rate);
    return model;
}

TEST(ReverbModelInit, TunesEveryDelayForFortyFourPointOneKilohertz)
{
    // Rows are channels, columns combs. Channel 1 is 25 samples longer than channel 0 throughout,
    // but channel 2 is shorter by 21 for most combs and by 20 for the fifth (1422 against 1402),
    // so a fixed offset in samples could not replace the table.
    const std::uint32_t combLengths[4][8] = {
        {1117, 1189, 1278, 1357, 1422, 1492, 1558, 1618},
        {1142, 1214, 1303, 1382, 1447, 1517, 1583, 1643},
        {1096, 1168, 1257, 1336, 1402, 1471, 1537, 1597},
        {1074, 1146, 1235, 1314, 1380, 1449, 1515, 1575},
    };
    const std::uint32_t allpassLengths[4][4] = {
        {557, 441, 341, 225}, {582, 466, 366, 250}, {536, 421, 321, 205}, {514, 399, 299, 183},
    };
    auto model = initialisedModel();
    for (int c = 0; c < kNumChannels; ++c) {
        for (int k = 0; k < kNumCombs; ++k) {
            const CombFilter& comb = model->network().combs[c][k];
            EXPECT_EQ(comb.delayLine.length, combLengths[c][k]) << c << "/" << k;
            // Every comb gets the same capacity, that of the longest one (channel 1, comb 7),
            // whatever its own length.
            EXPECT_EQ(comb.delayLine.capacity, 1643u);
            EXPECT_EQ(comb.delayLine.index, 0u);
            EXPECT_EQ(comb.filterStore, 0.0f);
            EXPECT_EQ(comb.sampleRate, 44100.0f);
            // Runs to the capacity, not the length, so the cells past the end of a shorter line
            // must be zero too.
            for (std::uint32_t i = 0; i < comb.delayLine.capacity; ++i)
                ASSERT_EQ(comb.delayLine.buffer[i], 0.0f);
        }
        for (int s = 0; s < kNumAllpasses; ++s) {
            const AllpassFilter& allpass = model->network().allpasses[c][s];
            EXPECT_EQ(allpass.delayLine.length, allpassLengths[c][s]) << c << "/" << s;
            EXPECT_EQ(allpass.delayLine.capacity, 582u);
            EXPECT_EQ(allpass.delayLine.index, 0u);
            EXPECT_EQ(allpass.feedback, 0.5f);
        }
    }
}

TEST(ReverbModelInit, LongestDelaysFillTheCapacityAtAnyRate)
{
    // The expected values are not multiples of one another: 96 kHz gives 3575, not twice the 1788
    // of 48 kHz, so a length has to be worked out for its own rate rather than scaled from another
    // rate's whole number.
    struct Case { float rate; std::uint32_t combCapacity, allpassCapacity; };
    for (const Case& k : {Case{48000.0f, 1788, 633}, Case{44100.0f, 1643, 582}, Case{96000.0f, 3575, 1265}}) {
        auto model = initialisedModel(k.rate);
        EXPECT_EQ(model->network().combs[1][7].delayLine.capacity, k.combCapacity) << k.rate;
        EXPECT_EQ(model->network().combs[1][7].delayLine.length, k.combCapacity) << k.rate;
        EXPECT_EQ(model->network().allpasses[1][0].delayLine.capacity, k.allpassCapacity) << k.rate;
        EXPECT_EQ(model->network().allpasses[1][0].delayLine.length, k.allpassCapacity) << k.rate;
    }
}

TEST(ReverbModelInit, LengthsAreSinglePrecisionQuotients)
{
    // By proportion, this comb's 1517 samples at 44.1 kHz come to about 179.1 at 5207 Hz. The
    // length is a whole number, compared exactly, so arithmetic that lands one sample away fails.
    auto model = initialisedModel(5207.0f);
    EXPECT_EQ(model->network().combs[1][5].delayLine.length, 179u);
}

TEST(ReverbModelInit, DefaultsAndDerivedGains)
{
    auto model = initialisedModel();
    EXPECT_EQ(model->getMode(), 0.0f);
    // The getter undoes the scaling of the stored feedback instead of returning the value set: 0.5
    // becomes 0.5 x 0.28 + 0.7 = 0.84, and (0.84 - 0.7) / 0.28 in floats falls just short of 0.5.
    EXPECT_EQ(model->getRoomSize(), 0.49999994f);
    EXPECT_EQ(model->getDamp(), 0.5f);
    EXPECT_EQ(model->getWidth(), 1.0f);
    EXPECT_EQ(model->getWet(), 0.33333334f);
    EXPECT_EQ(model->getDry(), 0.0f);
    EXPECT_EQ(model->getMethod(), 1.0f);
    EXPECT_EQ(model->getScatter(), 1.0f);
    EXPECT_EQ(model->getFrontBack(), 0.5f);
    EXPECT_EQ(model->getLeftRight(), 0.5f);
    EXPECT_EQ(model->getDownUp(), 0.5f);

    EXPECT_EQ(model->network().gain, 0.015f);
    EXPECT_EQ(model->network().dry, 0.0f);
    // Wet 1/3 is stored as a gain of 1, and at full width both wet gains equal it.
    EXPECT_EQ(model->network().wet1, 1.0f);
    EXPECT_EQ(model->network().wet2, 1.0f);
    EXPECT_EQ(model->network().junction.coefficient, 0.5f);
    EXPECT_TRUE(model->network().aFormat);
    for (auto& channel : model->network().combs) {
        for (const CombFilter& comb : channel) {
            EXPECT_EQ(comb.feedback, 0.84f);
            EXPECT_EQ(comb.damp1, 0.2f);
            EXPECT_EQ(comb.damp2, 0.8f);
        }
    }
}

// Guards against init and the setters drifting apart: passing each default through its setter must
// change nothing, neither in the values read back nor in the coefficients derived from them.
TEST(ReverbModelInit, DefaultsEqualWhatTheSettersStore)
{
    auto defaults = initialisedModel();
    auto set = initialisedModel();
    set->setRoomSize(0.5f);
    set->setWet(1.0f / 3.0f);
    set->setDry(0.0f);
    set->setDamp(0.5f);
    set->setWidth(1.0f);
    set->setMode(0.0f);
    set->setMethod(1.0f);
    set->setScatter(1.0f);
    set->setFrontBack(0.5f);
    set->setLeftRight(0.5f);
    set->setDownUp(0.5f);
    // Every setting reads back the same, and leaves the same network.
    const auto readBack = [](const ReverbModel& m) {
        return std::vector<float>{m.getMode(), m.getRoomSize(), m.getDamp(), m.getWidth(),
                                  m.getWet(), m.getDry(), m.getMethod(), m.getScatter(),
                                  m.getFrontBack(), m.getLeftRight(), m.getDownUp()};
    };
    EXPECT_EQ(readBack(*set), readBack(*defaults));
    // Flattens the derived state into one vector, so a single comparison covers the gains, the six
    // directional weights, the method flag and the three coefficients of each comb. A new derived
    // coefficient has to be added here to be covered.
    const auto derived = [](const ReverbNetwork& n) {
        const DirectionalWeighting& w = n.weighting;
        std::vector<float> values{n.gain, n.dry, n.wet1, n.wet2, n.junction.coefficient, w.frontGain, w.backGain,
                                  w.leftGain, w.rightGain, w.upGain, w.downGain, n.aFormat ? 1.0f : 0.0f};
        for (const auto& channel : n.combs)
            for (const CombFilter& comb : channel)
                values.insert(values.end(), {comb.feedback, comb.damp1, comb.damp2});
        return values;
    };
    EXPECT_EQ(derived(set->network()), derived(defaults->network()));
}

TEST(ReverbModelSettings, ScaleIntoTheirInternalRangesAndBack)
{
    auto model = initialisedModel();
    model->setRoomSize(1.0f);
    EXPECT_EQ(model->network().combs[1][2].feedback, 0.98f);
    // The same round trip as for the default, here erring upwards: 0.98 reads back one float step
    // above 1.
    EXPECT_EQ(model->getRoomSize(), 1.0000001f);
    model->setRoomSize(0.5f);
    EXPECT_EQ(model->getRoomSize(), 0.49999994f);
    model->setDamp(1.0f);
    EXPECT_EQ(model->network().combs[2][3].damp1, 0.4f);
    EXPECT_EQ(model->network().combs[2][3].damp2, 0.6f);
    model->setWet(1.0f);
    EXPECT_EQ(model->network().wet2, 3.0f); // at full width
    // Width splits the wet gain of 3 set just before: narrowing to 0.25 lowers wet2 to 0.25 x 3 =
    // 0.75 and raises wet1 to 1.75 x 3 = 5.25. Both results need the wet level set first.
    model->setWidth(0.25f);
    EXPECT_EQ(model->network().wet1, 1.75f * 3.0f);
    EXPECT_EQ(model->network().wet2, 3.0f * 0.25f);
    model->setScatter(0.6f);
    EXPECT_EQ(model->network().junction.coefficient, 0.3f);
    EXPECT_EQ(model->getScatter(), 0.6f);
    // Each directional setting is neutral at 0.5. Front-back at 1 silences the back, down-up at 0
    // silences the up side, and left-right at 0.25 halves the right gain.
    model->setFrontBack(1.0f);
    EXPECT_EQ(model->network().weighting.backGain, 0.0f);
    model->setLeftRight(0.25f);
    EXPECT_EQ(model->network().weighting.rightGain, 0.5f);
    model->setDownUp(0.0f);
    EXPECT_EQ(model->network().weighting.upGain, 0.0f);
    // Nothing clamps: out-of-range values scale like any other.
    model->setRoomSize(2.0f);
    // Comes to 1.26, a feedback above 1.
    EXPECT_EQ(model->network().combs[0][0].feedback, 2.0f * 0.28f + 0.7f);
}

TEST(ReverbModelSettings, DryAndMethodTakeEffectWithoutUpdate)
{
    auto model = initialisedModel();
    // Taken after init, so updates that init itself runs do not count against the two setters.
    const std::uint64_t updates = model->network().coefficientUpdates;
    model->setDry(1.0f);
    EXPECT_EQ(model->network().dry, 2.0f);
    EXPECT_EQ(model->getDry(), 1.0f);
    // The method is a switch, not a level: 0.3 is below the threshold of 0.5 and reads back as 0,
    // while exactly 0.5 turns the A format on.
    model->setMethod(0.3f);
    EXPECT_EQ(model->getMethod(), 0.0f);
    EXPECT_FALSE(model->network().aFormat);
    model->setMethod(0.5f);
    EXPECT_TRUE(model->network().aFormat);
    EXPECT_EQ(model->network().coefficientUpdates, updates) << "neither ran update";
}

TEST(ReverbModelSettings, SwitchesReadBackAsZeroOrOne)
{
    struct Case { float value, readBack; };
    // Covers both sides of the threshold and the threshold itself. NaN reads back as 0 because it
    // fails every ordered comparison.
    const Case cases[] = {{0.5f, 1.0f}, {0.7f, 1.0f}, {0.4999f, 0.0f}, {0.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& k : cases) {
        auto model = initialisedModel();
        model->setMode(k.value);
        model->setMethod(k.value);
        EXPECT_EQ(model->getMode(), k.readBack) << k.value;
        EXPECT_EQ(model->getMethod(), k.readBack) << k.value;
    }
}

TEST(ReverbModelFreeze, HoldsTheTailAndRestoresTheSettingsAfterwards)
{
    auto model = initialisedModel();
    model->setMode(0.5f);
    // Freezing shuts off the input with a gain of 0, while feedback 1, damp1 0 and damp2 1 let the
    // combs recirculate their contents without decay or lowpass loss.
    EXPECT_EQ(model->network().gain, 0.0f);
    for (auto& channel : model->network().combs) {
        for (const CombFilter& comb : channel) {
            EXPECT_EQ(comb.feedback, 1.0f);
            EXPECT_EQ(comb.damp1, 0.0f);
            EXPECT_EQ(comb.damp2, 1.0f);
        }
    }
    model->setMode(0.49f);
    EXPECT_EQ(model->getMode(), 0.0f);
    EXPECT_EQ(model->network().gain, 0.015f);
    // Room size and damping survive the freeze: the coefficients return to 0.84, 0.2 and 0.8
    // although neither setter was called again.
    EXPECT_EQ(model->network().combs[3][7].feedback, 0.84f);
    EXPECT_EQ(model->network().combs[3][7].damp1, 0.2f);
    EXPECT_EQ(model->network().combs[3][7].damp2, 0.8f);

    model->setMode(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(model->network().gain, 0.015f) << "a mode that does not compare is normal";
}

TEST(ReverbModelMute, ClearsEveryLineUnlessFrozenAndKeepsTheFilterStores)
{
    auto model = initialisedModel();
    for (auto& channel : model->network().combs) {
        for (CombFilter& comb : channel) {
            // Marks the last allocated cell. In channel 0, comb 0 that is index 1642, well past
            // its length of 1117, so a mute that cleared only the length would leave it behind.
            comb.delayLine.buffer[comb.delayLine.capacity - 1] = 0.5f;
            comb.filterStore = 0.25f;
            comb.delayLine.index = 7;
        }
    }
    for (auto& channel : model->network().allpasses)
        for (AllpassFilter& allpass : channel)
            allpass.delayLine.buffer[0] = 0.5f;

    // While frozen, mute must do nothing, so the marks are still there for the second mute to
    // clear.
    model->setMode(1.0f);
    model->mute();
    EXPECT_EQ(model->network().combs[0][0].delayLine.buffer[1642], 0.5f);
    EXPECT_EQ(model->network().allpasses[2][1].delayLine.buffer[0], 0.5f);

    model->setMode(0.0f);
    model->mute();
    for (auto& channel : model->network().combs) {
        for (const CombFilter& comb : channel) {
            EXPECT_EQ(comb.delayLine.buffer[comb.delayLine.capacity - 1], 0.0f);
            // Mute empties the buffers only: the lowpass state and the position in the line carry
            // on from where they were.
            EXPECT_EQ(comb.filterStore, 0.25f);
            EXPECT_EQ(comb.delayLine.index, 7u);
        }
    }
    for (auto& channel : model->network().allpasses)
        for (const AllpassFilter& allpass : channel)
            EXPECT_EQ(allpass.delayLine.buffer[0], 0.0f);
}

} // namespace
} // namespace halvorin
