#include "DecayAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace halvorin::render {
namespace {

TEST(EnergyDecayCurve, IsTheBackwardIntegralRelativeToTheWhole)
{
    const std::vector<double> curve = energyDecayCurve({6, 3, 1, 0});
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_EQ(curve[0], 0.0);
    EXPECT_DOUBLE_EQ(curve[1], 10.0 * std::log10(0.4));
    EXPECT_DOUBLE_EQ(curve[2], -10.0);
    EXPECT_TRUE(std::isinf(curve[3]) && curve[3] < 0);
    EXPECT_TRUE(energyDecayCurve({0, 0, 0}).empty());
}

// Energy falling by a fixed number of dB per second, sampled in bins.
std::vector<double> exponentialDecay(double reverbTime, double seconds, double binSeconds)
{
    std::vector<double> bins;
    for (double t = 0; t < seconds; t += binSeconds)
        bins.push_back(std::pow(10.0, -6.0 * t / reverbTime));
    return bins;
}

TEST(DecayTimes, AnExponentialDecayGivesItsRt60AsT30AndEdt)
{
    const double bin = 0.001;
    const DecayTimes times = decayTimes(energyDecayCurve(exponentialDecay(1.5, 4.0, bin)), bin);
    ASSERT_TRUE(times.t30Seconds && times.edtSeconds);
    EXPECT_NEAR(*times.t30Seconds, 1.5, 0.01);
    EXPECT_NEAR(*times.edtSeconds, 1.5, 0.01);
}

TEST(DecayTimes, NothingWhenTheRecordEndsInsideTheFitRange)
{
    // 1.5 s of a 4 s reverb: only 22.5 dB of real decay, enough for EDT.
    // Backward integration still dives to minus infinity at the end, which
    // must not pass for a fast decay.
    const double bin = 0.001;
    const auto curve = energyDecayCurve(exponentialDecay(4.0, 1.5, bin));
    ASSERT_LT(curve[curve.size() - 2], -35.0);
    const DecayTimes times = decayTimes(curve, bin);
    EXPECT_FALSE(times.t30Seconds);
    ASSERT_TRUE(times.edtSeconds);
    EXPECT_NEAR(*times.edtSeconds, 4.0, 0.1);
}

TEST(DecayTimes, NothingForACurveThatHardlyFallsOrIsEmpty)
{
    const double bin = 0.001;
    for (const auto& curve : {energyDecayCurve(exponentialDecay(30.0, 0.5, bin)), std::vector<double>{},
                              // A single click: everything in the first bin, then minus infinity.
                              energyDecayCurve({1, 0, 0, 0, 0, 0})}) {
        const DecayTimes times = decayTimes(curve, bin);
        EXPECT_FALSE(times.t30Seconds);
        EXPECT_FALSE(times.edtSeconds);
    }
}

// A synthetic response whose octave band b decays with reverbTimes[b]: in
// each band a tone at its centre frequency under the envelope that falls
// 60 dB in the band's reverb time, made without the analysis' own filters.
// Tones rather than noise: a noise decay's measured T30 scatters by several
// per cent around its true value in the low bands (their few hertz of
// bandwidth give few independent fluctuations in a second), which would hide
// the errors this is meant to catch.
std::vector<float> bandDecays(const std::array<double, kOctaveBandCount>& reverbTimes, double rate,
                              double seconds, std::size_t silentFrames = 0)
{
    const std::size_t frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> sum(frames, 0.0);
    for (int b = 0; b < kOctaveBandCount; ++b) {
        const double centre = kOctaveBandCentresHz[static_cast<std::size_t>(b)];
        // Amplitude falls 60 dB (a factor 1000) in the reverb time.
        const double envelopeStep = std::pow(1e-3, 1.0 / (reverbTimes[static_cast<std::size_t>(b)] * rate));
        const std::complex<double> step = envelopeStep * std::polar(1.0, 2.0 * std::numbers::pi * centre / rate);
        std::complex<double> phasor = std::polar(0.1, 0.7 * b);
        for (double& sample : sum) {
            sample += phasor.real();
            phasor *= step;
        }
    }
    std::vector<float> response(silentFrames, 0.0f);
    response.insert(response.end(), sum.begin(), sum.end());
    return response;
}

double relativeError(std::optional<double> measured, double expected)
{
    return measured ? std::fabs(*measured / expected - 1.0) : 1.0;
}

TEST(ResponseAnalysis, FindsEachOctaveBandsReverbTimeInASyntheticDecay)
{
    struct Case {
        const char* what;
        double rate;
        std::array<double, kOctaveBandCount> reverbTimes;
    };
    const Case cases[] = {
        {"darker at the top, 48 kHz", 48000, {2.0, 1.9, 1.8, 1.6, 1.4, 1.15, 0.9}},
        {"darker at the top, 96 kHz", 96000, {2.0, 1.9, 1.8, 1.6, 1.4, 1.15, 0.9}},
        {"longer at the top, 44.1 kHz", 44100, {0.6, 0.65, 0.7, 0.8, 0.9, 1.0, 1.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResponseFigures figures = analyseResponse(bandDecays(c.reverbTimes, c.rate, 3.0), c.rate,
                                                        static_cast<std::size_t>(c.rate / 1000));
        for (int b = 0; b < kOctaveBandCount; ++b) {
            SCOPED_TRACE(kOctaveBandCentresHz[static_cast<std::size_t>(b)]);
            const DecayTimes& band = figures.bands[static_cast<std::size_t>(b)];
            const double expected = c.reverbTimes[static_cast<std::size_t>(b)];
            // A pure exponential decay: T30 and EDT are both its reverb time.
            EXPECT_LT(relativeError(band.t30Seconds, expected), 0.02) << band.t30Seconds.value_or(0);
            EXPECT_LT(relativeError(band.edtSeconds, expected), 0.03) << band.edtSeconds.value_or(0);
        }
    }
}

TEST(ResponseAnalysis, ArrivalIsTheOnsetWithin20DbOfThePeak)
{
    const double rate = 48000;
    std::array<double, kOctaveBandCount> times;
    times.fill(1.0);
    std::vector<float> response = bandDecays(times, rate, 2.0, 1171);
    // A precursor 30 dB below the peak is not the arrival.
    response[100] = 0.03f * *std::max_element(response.begin(), response.end());
    const ResponseFigures figures = analyseResponse(response, rate, 48);
    ASSERT_TRUE(figures.arrivalSeconds);
    EXPECT_NEAR(*figures.arrivalSeconds, 1171 / rate, 3 / rate);
    ASSERT_FALSE(figures.decayDb.empty());
    EXPECT_EQ(figures.decayDb[0], 0.0);
    EXPECT_LT(relativeError(figures.broadband.t30Seconds, 1.0), 0.03);

    // Silence, and the rounding noise at -160 dBFS where the plug-in cancels
    // a channel, give no figures; -140 dBFS is a signal.
    for (const float level : {0.0f, 1e-8f, 1e-7f}) {
        SCOPED_TRACE(level);
        std::vector<float> faint = response;
        const float peak = *std::max_element(faint.begin(), faint.end());
        for (float& sample : faint)
            sample *= level / peak;
        const ResponseFigures quiet = analyseResponse(faint, rate, 48);
        const bool audible = level > 5e-8f;
        EXPECT_EQ(quiet.arrivalSeconds.has_value(), audible);
        EXPECT_EQ(quiet.broadband.t30Seconds.has_value(), audible);
        EXPECT_EQ(quiet.decayDb.empty(), !audible);
    }
}

TEST(ResponseAnalysis, EdtFollowsTheEarlyDecayAndT30TheLaterOne)
{
    // Energy falling at 60 dB in 0.3 s for 0.1 s, then from -25 dB at 60 dB
    // in 2 s: the early decay holds almost all of the energy.
    const double bin = 0.001;
    std::vector<double> bins;
    for (double t = 0; t < 4.0; t += bin)
        bins.push_back(t < 0.1 ? std::pow(10.0, -6.0 * t / 0.3)
                               : std::pow(10.0, -2.5 - 6.0 * (t - 0.1) / 2.0));
    const DecayTimes times = decayTimes(energyDecayCurve(bins), bin);
    ASSERT_TRUE(times.edtSeconds && times.t30Seconds);
    EXPECT_NEAR(*times.edtSeconds, 0.3, 0.02);
    EXPECT_GT(*times.t30Seconds, 1.0);
}

TEST(ResponseAnalysis, ABandAboveTheRatesReachIsNotMeasured)
{
    std::array<double, kOctaveBandCount> times;
    times.fill(0.5);
    const ResponseFigures figures = analyseResponse(bandDecays(times, 16000, 1.5), 16000, 16);
    EXPECT_TRUE(figures.bands[4].t30Seconds); // 2 kHz
    EXPECT_FALSE(figures.bands[6].t30Seconds); // 8 kHz at a Nyquist frequency of 8 kHz
    EXPECT_FALSE(figures.bands[6].edtSeconds);
}

} // namespace
} // namespace halvorin::render
