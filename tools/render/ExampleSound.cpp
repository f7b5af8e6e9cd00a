// halvorin-example-sound: writes a short synthetic first-order AmbiX file, a
// phrase of plucked notes arriving as a plane wave from one direction, so the
// demo has something to reverberate without shipping audio.
//
//   halvorin-example-sound OUTPUT.wav [AZIMUTH,ELEVATION]   (default 60,15)
#include "AmbisonicConversion.h"
#include "AtomicOutputFile.h"
#include "CommandLine.h"
#include "SoundFiles.h"
#include "ToolError.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace halvorin::render;

constexpr int kRate = 44100;

constexpr const char* kUsage =
    "halvorin-example-sound OUTPUT.wav [AZIMUTH,ELEVATION]\n"
    "Writes a 1.6 s phrase of plucked notes as first-order AmbiX (W, Y, Z, X;\n"
    "SN3D), a plane wave from AZIMUTH (to the left of the front) and ELEVATION\n"
    "(up) in degrees, by default 60,15. The output's type follows its extension.\n";

// Four notes of a rising arpeggio, each a decaying tone with a few harmonics
// and a soft 3 ms onset; the last dies away by 1.6 s.
std::vector<float> pluckedPhrase()
{
    const double starts[] = {0.0, 0.3, 0.6, 0.9};
    const double pitches[] = {220.0, 277.18, 329.63, 440.0};
    std::vector<float> mono(static_cast<std::size_t>(1.6 * kRate), 0.0f);
    for (int n = 0; n < 4; ++n) {
        const std::size_t first = static_cast<std::size_t>(starts[n] * kRate);
        for (std::size_t i = first; i < mono.size(); ++i) {
            const double t = static_cast<double>(i - first) / kRate;
            const double onset = std::min(1.0, t / 0.003);
            double tone = 0.0;
            for (int h = 1; h <= 4; ++h)
                tone += std::sin(2.0 * std::numbers::pi * pitches[n] * h * t) / (h * h) *
                        std::exp(-t * (6.0 + 4.0 * h));
            mono[i] += static_cast<float>(0.3 * onset * tone);
        }
    }
    return mono;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--help" || first == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc < 2 || argc > 3)
            throw usageError(std::string("usage: ") + kUsage);
        // Any other word starting with '-' is a mistyped option, not a file
        // name; "./-x.wav" names such a file.
        if (first.size() > 1 && first[0] == '-')
            throw usageError("unknown option " + first + " (see --help)");
        const std::string output = first;
        const Direction direction = parseDirection(argc == 3 ? argv[2] : "60,15");
        const AmbixFrame gains = encodePlaneWave(direction);

        const std::vector<float> mono = pluckedPhrase();
        std::vector<float> frames(4 * mono.size());
        for (std::size_t i = 0; i < mono.size(); ++i)
            for (std::size_t c = 0; c < 4; ++c)
                frames[4 * i + c] = mono[i] * gains[c];

        const OutputFormat format = chooseOutputFormat(output, SampleEncoding::Default, false);
        AtomicOutputFile file(output);
        OutputFile writer(file, format, kRate);
        writer.write(frames.data(), mono.size());
        writer.close();
        file.commit();
        return 0;
    } catch (const ToolError& error) {
        std::fprintf(stderr, "halvorin-example-sound: %s\n", error.what());
        return error.exitCode();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvorin-example-sound: %s\n", error.what());
        return kExitFailure;
    }
}
