// The LV2 edition's tuning port: the 44.1 kHz tuning of the VST2 edition by
// default, or the same room at the host's rate.

#include "Lv2Host.h"
#include "PresetValues.h"

#include "DecayAnalysis.h"
#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorin::test {
namespace {

constexpr float kFixed44100 = 0.0f;
constexpr float kFollowHostRate = 1.0f;

void expectSameBits(const AudioBlock& a, const AudioBlock& b)
{
    std::string difference;
    EXPECT_TRUE(sameBits(a, b, &difference)) << difference;
}

// At 44.1 kHz the host's rate is the fixed tuning's own rate, so the choice must make no
// difference, whether it is made before any audio or with a tail in the reverb.
TEST(Lv2Tuning, BothChoicesGiveTheSameBitsAt44100Hz)
{
    const AudioBlock input = burstThenSilence(3000, 30000, 8);
    for (const bool switchedWhileRunning : {false, true}) {
        SCOPED_TRACE(switchedWhileRunning ? "switched after a run" : "set before the first run");
        Lv2Instance fixed(44100.0);
        Lv2Instance following(44100.0);
        if (switchedWhileRunning) {
            fixed.process(input);
            following.process(input);
            // Switching there and back ends in the same state as switching
            // once: the tail is emptied either way.
            fixed.set("tuning", kFollowHostRate);
            // The one-frame run lets the plug-in see the first switch; with no run in between, the
            // second value would just replace the first in the port.
            fixed.process(AudioBlock(1));
            fixed.set("tuning", kFixed44100);
        }
        following.set("tuning", kFollowHostRate);
        // Damping changes for the same run as the tuning, so a setting that arrives together with
        // a switch is compared too.
        following.set("damping", 80);
        fixed.set("damping", 80);
        expectSameBits(following.process(input), fixed.process(input));
    }
}

TEST(Lv2Tuning, ASwitchEmptiesTheReverbAndThenSoundsAsAFreshInstance)
{
    const AudioBlock input = burstThenSilence(2000, 20000, 9);
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "normal");
        // 48 kHz, because at 44.1 kHz both tunings sound the same and a switch that did nothing to
        // the tuning would go unnoticed.
        Lv2Instance switched(48000.0);
        switched.process(input);
        // The freeze comes after the run that filled the reverb and with no run before the switch,
        // so the plug-in meets both changes at once, with a full tail to hold on to.
        if (frozen)
            switched.set("mode", 1);
        switched.set("tuning", kFollowHostRate);
        Lv2Instance fresh(48000.0);
        fresh.set("tuning", kFollowHostRate);
        if (frozen)
            fresh.set("mode", 1);
        // A frozen network holds nothing new, so silence after a switch
        // shows that the tail went.
        expectSameBits(switched.process(input), fresh.process(input));
    }
}

// What the figures compare: the decay times per octave band (T30) and the
// first arrival, per channel.
struct RoomFigures {
    std::array<render::ResponseFigures, 4> channels;
};

constexpr double kResponseSeconds = 11.0; // a 9.7 s hall falls past -45 dB

// Renders the impulse response of a new instance with these port values and analyses each output
// channel. A new instance for each call keeps one room's tail out of the next measurement.
RoomFigures measureRoom(const std::vector<std::pair<std::string, float>>& ports, double rate, float tuning)
{
    Lv2Instance instance(rate);
    for (const auto& [symbol, value] : ports)
        instance.set(symbol, value);
    // Set after the listed ports, so that the tuning asked for wins even if the list names that
    // port too.
    instance.set("tuning", tuning);
    instance.activate();
    AudioBlock impulse(static_cast<std::int32_t>(kResponseSeconds * rate));
    // A single full-scale sample in the first channel only; all four outputs are then the room's
    // answer to that one source.
    impulse.channels[0][0] = 1.0f;
    const AudioBlock response = instance.process(impulse, 4096);
    RoomFigures figures;
    // The last argument is one millisecond in whole frames, so it grows with the rate: 44 at 44.1
    // kHz, 48 at 48 kHz and 96 at 96 kHz.
    for (std::size_t c = 0; c < 4; ++c)
        figures.channels[c] = render::analyseResponse(response.channels[c], rate,
                                                      static_cast<std::size_t>(rate / 1000));
    return figures;
}

// The format must take exactly one double. A figure that could not be measured becomes a dash, so
// a line keeps its place for each band.
std::string secondsText(std::optional<double> seconds, const char* format)
{
    if (!seconds)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *seconds);
    return text;
}

// One line of the figures: W's T30 per band and its first arrival. Built by
// appending: GCC 12 warns falsely (-Wrestrict) about operator+ on short
// strings.
std::string figureLine(const std::string& name, double rate, const RoomFigures& figures)
{
    std::string line = name;
    line.append(" @ ").append(std::to_string(static_cast<int>(rate))).append(" Hz: T30");
    for (const render::DecayTimes& band : figures.channels[0].bands)
        line.append(" ").append(secondsText(band.t30Seconds, "%.2f"));
    // The arrival is held in seconds and printed in milliseconds: 0.01234 becomes 12.34. An absent
    // arrival is passed on as absent rather than multiplied.
    const auto& arrival = figures.channels[0].arrivalSeconds;
    line.append(" s, arrival ")
        .append(secondsText(arrival ? std::optional<double>(*arrival * 1000.0) : std::nullopt, "%.2f"))
        .append(" ms");
    return line;
}

// Each case is measured once at 44.1 kHz with the fixed tuning, and that reference is held against
// the same ports at 48 and 96 kHz with the tuning that follows the rate. The figures are printed
// as they come, so a failure can be read next to its neighbours.
TEST(Lv2Tuning, FollowingTheRateKeepsTheDecayPerBandAndTheArrivalOf44100Hz)
{
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, float>> ports;
    };
    std::vector<Case> cases = {
        {"defaults", {}},
        {"W Reverb, no damping, small", {{"method", 0}, {"damping", 0}, {"room_size", 0.2f}}},
        {"full damping, no spread", {{"damping", 100}, {"spread", 0}, {"scatter", 0.2f}}},
    };
    for (const FactoryPreset& preset : kFactoryPresets) {
        const PresetValues loaded = loadPreset(preset);
        // The message is evaluated only when the assertion fails, so front() is not called on an
        // empty list.
        ASSERT_TRUE(loaded.problems.empty()) << loaded.problems.front();
        cases.push_back({std::string(preset.name), {loaded.values.begin(), loaded.values.end()}});
    }
    double largestT30Deviation = 0.0, largestArrivalDeviation = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoomFigures reference = measureRoom(c.ports, 44100.0, kFixed44100);
        std::printf("%s\n", figureLine(c.name, 44100.0, reference).c_str());
        for (const double rate : {48000.0, 96000.0}) {
            SCOPED_TRACE(rate);
            const RoomFigures followed = measureRoom(c.ports, rate, kFollowHostRate);
            std::printf("%s\n", figureLine(c.name, rate, followed).c_str());
            for (std::size_t ch = 0; ch < 4; ++ch) {
                SCOPED_TRACE("channel " + std::to_string(ch));
                const render::ResponseFigures& want = reference.channels[ch];
                const render::ResponseFigures& got = followed.channels[ch];
                // Both must have an arrival or both lack one; after this, the check of the
                // reference alone is enough to dereference either.
                ASSERT_EQ(got.arrivalSeconds.has_value(), want.arrivalSeconds.has_value());
                if (!want.arrivalSeconds)
                    continue; // a channel the settings cancel
                // The limit is 0.1 ms, which is 4.8 frames at 48 kHz and 9.6 at 96 kHz.
                EXPECT_NEAR(*got.arrivalSeconds, *want.arrivalSeconds, 0.1e-3);
                largestArrivalDeviation =
                    std::max(largestArrivalDeviation, std::fabs(*got.arrivalSeconds - *want.arrivalSeconds));
                for (int b = 0; b < render::kOctaveBandCount; ++b) {
                    SCOPED_TRACE(render::kOctaveBandCentresHz[static_cast<std::size_t>(b)]);
                    const auto& wantBand = want.bands[static_cast<std::size_t>(b)];
                    const auto& gotBand = got.bands[static_cast<std::size_t>(b)];
                    // Fatal, as the lines below dereference both values: a band without a
                    // measurable decay ends the test instead of being passed over.
                    ASSERT_TRUE(wantBand.t30Seconds && gotBand.t30Seconds);
                    // Taken before the check, so the closing summary also counts a deviation that
                    // fails it. The deviation is relative: 2.06 s against 2.00 s gives 0.03.
                    largestT30Deviation =
                        std::max(largestT30Deviation, std::fabs(*gotBand.t30Seconds / *wantBand.t30Seconds - 1.0));
                    // Within 5 % either way: a reference of 2.0 s allows 1.9 to 2.1 s.
                    EXPECT_NEAR(*gotBand.t30Seconds / *wantBand.t30Seconds, 1.0, 0.05)
                        << *gotBand.t30Seconds << " s against " << *wantBand.t30Seconds << " s";
                }
            }
        }
    }
    // Scaled for reading: a ratio of 0.03 prints as 3.0 % and 0.00005 s as 0.050 ms.
    std::printf("largest deviation from 44.1 kHz, any channel and band: T30 %.1f %%, arrival %.3f ms\n",
                100.0 * largestT30Deviation, 1000.0 * largestArrivalDeviation);
    std::fflush(stdout);
}

} // namespace
} // namespace halvorin::test
