// The largest magnitudes that legitimate audio reaches inside the reverb
// network (comb and allpass delay lines, the combs' lowpass states) and at
// the outputs: what the bounds of the sample screen (kernels/SampleScreen.h)
// must stay far above.
//
// Legitimate here means every input channel peaking at +24 dBFS (15.85) and
// every setting within its host range. The settings are the loudest: Room
// size 1 and Damping 0 (the combs at their most resonant), Wet and Dry at
// their maximum, Spread 0 and 1 (all of the wet gain on W, or shared), the
// direction controls centred and at both ends, Scatter 0 and its maximum,
// both methods and both block operations. The signals, in the sign pattern of
// the four channels that feeds one reverb channel the most: a sine on the
// frequency where that channel's eight combs together resonate the most, a
// sine on one comb's resonance near 1 kHz, a square wave whose period is that
// comb's delay (every harmonic on a resonance), and noise. Each plays for 10 s
// (the combs' steady state), then the reverb freezes for 3 s while the input
// goes on.
//
//   halvorin_level_survey          prints the loudest case of each method and
//                                  operation, and the loudest overall

#include "ApplySetting.h"
#include "ReverbModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace halvorin {
namespace {

constexpr float kSampleRate = 44100.0f;
constexpr double kRate = 44100.0;
constexpr double kPeak = 15.848931924611133; // +24 dBFS
constexpr std::int32_t kBlockFrames = 128;    // below the shortest allpass delay (182 frames)
constexpr std::int32_t kPlayBlocks = 10 * 44100 / kBlockFrames;
constexpr std::int32_t kFrozenBlocks = 3 * 44100 / kBlockFrames;
constexpr double kPi = 3.141592653589793;

// Boundary channels W, Y, Z, X: the signs that make reverb channel c's
// A-format feed ((X +- W') +- Y) +- Z the largest.
constexpr float kChannelSigns[kNumChannels][kNumChannels] = {
    {1, 1, 1, 1}, {1, -1, -1, 1}, {1, 1, -1, -1}, {1, -1, 1, -1}};

struct Signal {
    std::string name;
    int channel; // the reverb channel whose sign pattern it takes
    std::vector<float> samples; // one period, or the whole play time
};

// The magnitude of the sum of reverb channel c's eight comb responses at f,
// with the settings' feedback and no damping.
double combSumResponse(const ReverbModel& model, int c, double f)
{
    std::complex<double> sum = 0.0;
    const double feedback = static_cast<double>(model.network().combs[c][0].feedback);
    for (int k = 0; k < kNumCombs; ++k) {
        const double length = model.network().combs[c][k].delayLine.length;
        const std::complex<double> delay = std::polar(1.0, -2.0 * kPi * f * length / kRate);
        sum += delay / (1.0 - feedback * delay);
    }
    return std::abs(sum);
}

double loudestCombSumFrequency(const ReverbModel& model, int c)
{
    double best = 20.0, bestResponse = 0.0;
    for (double f = 20.0; f < 20000.0; f += 0.005) {
        const double response = combSumResponse(model, c, f);
        if (response > bestResponse) {
            bestResponse = response;
            best = f;
        }
    }
    return best;
}

std::vector<float> sine(double frequency, std::size_t frames)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(kPeak * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / kRate));
    return samples;
}

std::vector<Signal> surveySignals(const ReverbModel& loudest)
{
    const std::size_t playFrames = static_cast<std::size_t>(kPlayBlocks + kFrozenBlocks) * kBlockFrames;
    std::vector<Signal> signals;
    for (int c = 0; c < kNumChannels; ++c) {
        const double best = loudestCombSumFrequency(loudest, c);
        char name[96];
        std::snprintf(name, sizeof name, "sine %.3f Hz (combs of channel %d together)", best, c);
        signals.push_back({name, c, sine(best, playFrames)});

        // One period of comb (c, 0)'s delay holds a whole number of cycles.
        const std::uint32_t length = loudest.network().combs[c][0].delayLine.length;
        const double harmonic = std::round(1000.0 * length / kRate);
        std::vector<float> period(length);
        for (std::uint32_t i = 0; i < length; ++i)
            period[i] = static_cast<float>(kPeak * std::sin(2.0 * kPi * harmonic * i / length));
        std::snprintf(name, sizeof name, "sine %.3f Hz (comb 0 of channel %d)", harmonic * kRate / length, c);
        signals.push_back({name, c, period});

        for (std::uint32_t i = 0; i < length; ++i)
            period[i] = static_cast<float>(i < length / 2 ? kPeak : -kPeak);
        std::snprintf(name, sizeof name, "square, period of comb 0 of channel %d", c);
        signals.push_back({name, c, period});
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(static_cast<float>(-kPeak), static_cast<float>(kPeak));
    std::vector<float> samples(playFrames);
    for (float& v : samples)
        v = noise(random);
    signals.push_back({"noise", 0, samples});
    return signals;
}

float largestIn(const DelayLine& line, float largest)
{
    for (std::uint32_t i = 0; i < line.length; ++i)
        largest = std::max(largest, std::fabs(line.buffer[i]));
    return largest;
}

float largestInNetwork(const ReverbModel& model)
{
    float largest = 0.0f;
    for (const auto& channel : model.network().combs)
        for (const CombFilter& comb : channel)
            largest = largestIn(comb.delayLine, std::max(largest, std::fabs(comb.filterStore)));
    for (const auto& channel : model.network().allpasses)
        for (const AllpassFilter& allpass : channel)
            largest = largestIn(allpass.delayLine, largest);
    return largest;
}

struct OutputSettings {
    const char* name;
    float spread, direction;
};
constexpr OutputSettings kOutputSettings[] = {
    {"spread 0, centred", 0.0f, 0.5f}, {"spread 1, centred", 1.0f, 0.5f},
    {"spread 0, directions 0", 0.0f, 0.0f}, {"spread 1, directions 0", 1.0f, 0.0f},
    {"spread 0, directions 1", 0.0f, 1.0f}, {"spread 1, directions 1", 1.0f, 1.0f},
};

struct Case {
    bool aFormat, mix;
    float scatter; // host value
    const Signal* signal;
    const OutputSettings* output;
};

struct Peaks {
    float network = 0.0f, outputs = 0.0f;
    // the cases in which each was largest
    std::string networkCase, outputCase;
};

std::string describe(const Case& k)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s, %s, scatter %.2f, %s, %s", k.aFormat ? "A format" : "W method",
                  k.mix ? "processMix" : "processReplace", static_cast<double>(k.scatter), k.signal->name.c_str(), k.output->name);
    return text;
}

// Plays one case; the network is searched only when `searchNetwork` (it does
// not depend on the output settings). Every value written to a line stays
// there for at least one block, so a search after each block sees them all.
void play(const Case& k, bool searchNetwork, Peaks& peaks)
{
    auto model = std::make_unique<ReverbModel>();
    model->init(kSampleRate);
    applySetting(*model, Setting::RoomSize, 1.0f);
    applySetting(*model, Setting::Damp, 0.0f);
    applySetting(*model, Setting::Wet, 1.0f);
    applySetting(*model, Setting::Dry, 1.0f);
    applySetting(*model, Setting::Method, k.aFormat ? 1.0f : 0.0f);
    applySetting(*model, Setting::Scatter, k.scatter);
    applySetting(*model, Setting::Width, k.output->spread);
    for (Setting axis : {Setting::FrontBack, Setting::LeftRight, Setting::DownUp})
        applySetting(*model, axis, k.output->direction);

    std::array<std::vector<float>, kNumChannels> in, out;
    std::array<float*, kNumChannels> inputs{}, outputs{};
    for (std::size_t c = 0; c < kNumChannels; ++c) {
        in[c].resize(kBlockFrames);
        out[c].resize(kBlockFrames);
        inputs[c] = in[c].data();
        outputs[c] = out[c].data();
    }
    const std::vector<float>& samples = k.signal->samples;
    std::size_t position = 0;
    for (std::int32_t block = 0; block < kPlayBlocks + kFrozenBlocks; ++block) {
        if (block == kPlayBlocks)
            applySetting(*model, Setting::Mode, 1.0f);
        for (std::size_t i = 0; i < kBlockFrames; ++i) {
            const float v = samples[position];
            position = position + 1 == samples.size() ? 0 : position + 1;
            for (std::size_t c = 0; c < kNumChannels; ++c) {
                in[c][i] = v * kChannelSigns[k.signal->channel][c];
                out[c][i] = 0.0f;
            }
        }
        if (k.mix)
            model->processMix(inputs.data(), outputs.data(), kBlockFrames);
        else
            model->processReplace(inputs.data(), outputs.data(), kBlockFrames);
        for (const auto& channel : out) {
            for (float v : channel) {
                if (std::fabs(v) > peaks.outputs) {
                    peaks.outputs = std::fabs(v);
                    peaks.outputCase = describe(k);
                }
            }
        }
        if (searchNetwork) {
            const float largest = largestInNetwork(*model);
            if (largest > peaks.network) {
                peaks.network = largest;
                peaks.networkCase = describe(k);
            }
        }
    }
    if (model->network().networkSearches != 0)
        std::printf("  (the guard searched the network %llu times in: %s)\n",
                    static_cast<unsigned long long>(model->network().networkSearches), describe(k).c_str());
}

} // namespace
} // namespace halvorin

int main()
{
    using namespace halvorin;
    auto loudest = std::make_unique<ReverbModel>();
    loudest->init(kSampleRate);
    applySetting(*loudest, Setting::RoomSize, 1.0f);
    const std::vector<Signal> signals = surveySignals(*loudest);

    Peaks overall;
    for (bool aFormat : {false, true}) {
        for (bool mix : {false, true}) {
            Peaks peaks;
            for (float scatter : {0.0f, 1.0f}) {
                for (const Signal& signal : signals) {
                    bool first = true;
                    for (const OutputSettings& output : kOutputSettings) {
                        play({aFormat, mix, scatter, &signal, &output}, first, peaks);
                        first = false;
                    }
                }
            }
            std::printf("%s, %s: network %.2f, outputs %.2f\n", aFormat ? "A format" : "W method",
                        mix ? "processMix" : "processReplace", static_cast<double>(peaks.network), static_cast<double>(peaks.outputs));
            std::printf("  network largest in: %s\n  outputs largest in: %s\n", peaks.networkCase.c_str(),
                        peaks.outputCase.c_str());
            if (peaks.network > overall.network) {
                overall.network = peaks.network;
                overall.networkCase = peaks.networkCase;
            }
            if (peaks.outputs > overall.outputs) {
                overall.outputs = peaks.outputs;
                overall.outputCase = peaks.outputCase;
            }
            std::fflush(stdout);
        }
    }
    std::printf("\nLoudest of all: network %.2f (%s)\n                outputs %.2f (%s)\n",
                static_cast<double>(overall.network), overall.networkCase.c_str(), static_cast<double>(overall.outputs), overall.outputCase.c_str());
    return 0;
}
