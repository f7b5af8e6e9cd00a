// halvorin-render --tuning: the plug-in at the file's rate as hosts run it,
// or at 44.1 kHz with the audio converted there and back, lined up sample for
// sample; and the picture --plot draws, of the reverb at the render's
// settings and rate rather than of the file.
#include "RenderTestSupport.h"

#include "DecayAnalysis.h"
#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::render::test {
namespace {

// Four Hann-windowed tones, one per channel: nothing near the converters'
// cut-off, so a round trip through them gives the input back closely.
Sound toneBursts(int rate, double seconds)
{
    Sound sound;
    sound.sampleRate = rate;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    sound.samples.resize(4 * frames);
    const double hertz[4] = {440.0, 1250.0, 3000.0, 7000.0};
    for (std::size_t i = 0; i < frames; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(frames));
        for (std::size_t c = 0; c < 4; ++c)
            sound.samples[4 * i + c] = static_cast<float>(
                0.5 * window * std::sin(2.0 * std::numbers::pi * hertz[c] * static_cast<double>(i) / rate));
    }
    return sound;
}

TEST(RenderTuning, ResampleRunsThePluginAt44100HzAndLinesTheOutputUpWithTheInput)
{
    ScratchFolder folder;
    const Sound input = toneBursts(48000, 0.5);
    writeSound(folder.file("in.wav"), input);

    // Through the pass-through probe: the input again, sample for sample.
    const ToolRun run = runTool({"--plugin", kProbe, "--tuning", "resample", "--tail", "0", folder.file("in.wav"),
                                 folder.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("tuning: resample: the plug-in at 44100 Hz, the rate it is tuned for, the audio "
                           "converted from 48000 Hz and back"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    const Sound out = readSound(folder.file("out.wav"));
    EXPECT_EQ(out.sampleRate, 48000);
    ASSERT_EQ(out.frames(), input.frames());
    float worst = 0.0f;
    for (std::size_t i = 0; i < out.samples.size(); ++i)
        worst = std::max(worst, std::fabs(out.samples[i] - input.samples[i]));
    // One frame off would leave up to 0.23 (7 kHz at 48 kHz).
    EXPECT_LT(worst, 1e-4f);

    // Reporting, the probe shows the rate it was told: 44100 when
    // resampling, the file's own rate otherwise.
    for (const auto& [tuning, rate] : {std::pair{"resample", 44100.0f}, std::pair{"plugin", 48000.0f}}) {
        SCOPED_TRACE(tuning);
        const ToolRun reported = runTool({"--plugin", kProbe, "-y", "--tuning", tuning, "--set-host", "back<->front=1",
                                          "--tail", "0", folder.file("in.wav"), folder.file("report.wav")});
        ASSERT_EQ(reported.exitCode, 0) << reported.err;
        const Sound report = readSound(folder.file("report.wav"));
        EXPECT_NEAR(report.at(report.frames() / 2, 1), rate, 0.01f);
    }
}

TEST(RenderTuning, At44100HzResampleIsThePluginItselfBitForBit)
{
    ScratchFolder folder;
    writeSound(folder.file("in.wav"), ambixSound(20000, 44100, 4));
    for (const std::string tuning : {"plugin", "resample"}) {
        const ToolRun run = runTool({"--plugin", kPlugin, "--tuning", tuning, "--tail", "0.5", folder.file("in.wav"),
                                     folder.file(tuning + ".wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The tuning is named where it was asked for.
        EXPECT_EQ(run.err.find("tuning: resample: the plug-in at 44100 Hz, the rate it is tuned for: nothing to convert") !=
                      std::string::npos,
                  tuning == "resample")
            << run.err;
    }
    EXPECT_EQ(bitsOf(readSound(folder.file("plugin.wav")).samples),
              bitsOf(readSound(folder.file("resample.wav")).samples));
}

// The T30 per band of each channel and its first arrival, from an impulse
// response the tool wrote.
std::vector<ResponseFigures> figuresOf(const std::string& path)
{
    const Sound sound = readSound(path);
    std::vector<ResponseFigures> figures;
    for (int c = 0; c < 4; ++c) {
        std::vector<float> channel(static_cast<std::size_t>(sound.frames()));
        for (std::int64_t i = 0; i < sound.frames(); ++i)
            channel[static_cast<std::size_t>(i)] = sound.at(i, c);
        figures.push_back(analyseResponse(channel, sound.sampleRate, static_cast<std::size_t>(sound.sampleRate / 1000)));
    }
    return figures;
}

std::string figureLine(const std::string& name, int rate, const ResponseFigures& w)
{
    std::string line = name;
    line.append(" @ ").append(std::to_string(rate)).append(" Hz: T30");
    for (const DecayTimes& band : w.bands) {
        char text[16];
        std::snprintf(text, sizeof text, " %.2f", band.t30Seconds.value_or(0.0));
        line.append(text);
    }
    char arrival[48];
    std::snprintf(arrival, sizeof arrival, " s, arrival %.2f ms", w.arrivalSeconds.value_or(0.0) * 1000.0);
    return line.append(arrival);
}

TEST(RenderTuning, ResampledImpulseResponsesKeepTheDecayPerBandAndTheArrivalOf44100Hz)
{
    ScratchFolder folder;
    double largestT30Deviation = 0.0, largestArrivalDeviation = 0.0;
    std::vector<std::string> presets = {""};
    for (const FactoryPreset& preset : kFactoryPresets)
        presets.emplace_back(preset.name);
    for (const std::string& preset : presets) {
        SCOPED_TRACE(preset.empty() ? "defaults" : preset);
        std::vector<ResponseFigures> reference;
        for (const int rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(rate);
            std::vector<std::string> arguments = {"--plugin", kPlugin, "--quiet", "-y", "--impulse", "--rate",
                                                  std::to_string(rate), "--tuning", "resample", "--tail", "11"};
            if (!preset.empty())
                arguments.insert(arguments.end(), {"--preset", preset});
            arguments.push_back(folder.file("ir.wav"));
            const ToolRun run = runTool(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const std::vector<ResponseFigures> figures = figuresOf(folder.file("ir.wav"));
            std::printf("%s\n", figureLine(preset.empty() ? "defaults" : preset, rate, figures[0]).c_str());
            if (rate == 44100) {
                reference = figures;
                continue;
            }
            for (std::size_t c = 0; c < 4; ++c) {
                SCOPED_TRACE("channel " + std::to_string(c));
                ASSERT_TRUE(figures[c].arrivalSeconds && reference[c].arrivalSeconds);
                EXPECT_NEAR(*figures[c].arrivalSeconds, *reference[c].arrivalSeconds, 0.1e-3);
                largestArrivalDeviation = std::max(
                    largestArrivalDeviation, std::fabs(*figures[c].arrivalSeconds - *reference[c].arrivalSeconds));
                for (std::size_t b = 0; b < figures[c].bands.size(); ++b) {
                    SCOPED_TRACE(kOctaveBandCentresHz[b]);
                    const auto& got = figures[c].bands[b].t30Seconds;
                    const auto& want = reference[c].bands[b].t30Seconds;
                    ASSERT_TRUE(got && want);
                    largestT30Deviation = std::max(largestT30Deviation, std::fabs(*got / *want - 1.0));
                    EXPECT_NEAR(*got / *want, 1.0, 0.05) << *got << " s against " << *want << " s";
                }
            }
        }
    }
    std::printf("largest deviation from 44.1 kHz, any channel and band: T30 %.1f %%, arrival %.3f ms\n",
                100.0 * largestT30Deviation, 1000.0 * largestArrivalDeviation);
    std::fflush(stdout);
}

// The lines of the printed report from its band table on.
std::string bandTable(const std::string& out)
{
    const auto at = out.find("  octave band");
    return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(RenderPlot, AFileRenderShowsTheReverbAtItsSettingsAndRateNotTheFile)
{
    ScratchFolder folder;
    // A loud sound to its very end: the file's own decay says nothing of
    // the reverb.
    writeSound(folder.file("in.wav"), ambixSound(48000, 48000, 6));
    const ToolRun file = runTool({"--plugin", kPlugin, "--quiet", "--preset", "Small Room", "--set",
                                  "Damping=20%", "--tuning", "resample", "--plot", folder.file("p.png"),
                                  folder.file("in.wav"), folder.file("out.wav")});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(readText(folder.file("p.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The title: the preset by name, then only what was changed.
    EXPECT_NE(file.out.find("48000 Hz, resampled, the settings of the render of in.wav), preset Small Room, "
                            "Damping = 20%:\n"),
              std::string::npos)
        << file.out;
    const ToolRun impulse = runTool({"--plugin", kPlugin, "--quiet", "--preset", "Small Room", "--set",
                                     "Damping=20%", "--tuning", "resample", "--impulse", "--rate", "48000",
                                     folder.file("ir.wav")});
    ASSERT_EQ(impulse.exitCode, 0) << impulse.err;
    ASSERT_FALSE(bandTable(file.out).empty()) << file.out;
    EXPECT_EQ(bandTable(file.out), bandTable(impulse.out));
    EXPECT_NE(file.out.find("  W  RT60 0."), std::string::npos) << file.out;
}

} // namespace
} // namespace halvorin::render::test
