#pragma once

#include "RenderTuning.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorin::render {

// How the output samples are stored; Default lets the file type choose
// (32-bit float, or 24-bit for FLAC, which holds no float samples).
enum class SampleEncoding { Default, Float, Double, Pcm16, Pcm24, Pcm32 };

// A plane-wave direction in degrees: azimuth counter-clockwise from the
// front, elevation upwards from the horizontal plane.
struct Direction {
    double azimuthDegrees = 0.0;
    double elevationDegrees = 0.0;
};

// The whole text as a number, a leading plus sign allowed: "0.5x" or "" is
// none. "inf" and "nan" are numbers here; callers that want finite values
// check.
std::optional<double> parseNumber(const std::string& text);

// "AZIMUTH,ELEVATION" in degrees, as --impulse-direction and
// --mono-direction take it; a usage error naming the option otherwise.
Direction parseDirection(const std::string& text, const std::string& option = "--impulse-direction");

// One --set or --set-host: the parameter as the user named it (a name or an
// index, still unresolved because only the loaded plug-in knows its names)
// and its value. --set-host gives the normalised host value, already checked
// to lie in 0..1; --set gives what the display shows (a number with or
// without its unit, -oo or a word), read once the plug-in is loaded.
struct ParameterSetting {
    std::string parameter;
    std::optional<float> hostValue;
    std::string displayText; // set when hostValue is not
};

struct RenderOptions {
    bool help = false;
    bool version = false;
    bool list = false;
    bool impulse = false;
    std::optional<Direction> impulseDirection;
    bool mono = false;
    std::optional<Direction> monoDirection; // a mono input as a plane wave
    bool fuma = false;
    bool ambix = false; // the input is AmbiX whatever its name or header says
    bool quiet = false;
    bool overwrite = false; // an existing output (or plot) may be replaced
    std::string inputPath;
    std::string outputPath; // may stay empty only for --list, or --impulse with --plot
    // Several inputs with --output-dir: each rendered into the folder under
    // its own name, `jobs` at a time (0: one per core).
    std::vector<std::string> inputPaths;
    std::string outputFolder;
    int jobs = 0;
    std::string plotPath;
    std::string pluginPath; // empty: the library built or installed beside the tool
    int blockSize = 512;
    std::optional<double> tailSeconds; // nothing: until the reverb has died away
    std::optional<int> impulseRate;    // --rate, for --impulse
    RenderTuning tuning = RenderTuning::Plugin;
    std::string preset;                // a factory preset's name, applied before --set
    SampleEncoding encoding = SampleEncoding::Default;
    std::vector<ParameterSetting> settings;
};

inline constexpr int kMaxBlockSize = 65536;
inline constexpr double kMaxTailSeconds = 3600.0;
inline constexpr int kMaxJobs = 64;
inline constexpr int kMinRate = 1000;
inline constexpr int kMaxRate = 768000;

// Finds a factory preset by its name, letter case ignored; a usage error
// listing the names otherwise. Returns the name as the table spells it.
std::string findPresetName(const std::string& name);

// Parses the arguments after the program name: the options listed in
// Documentation.h, then file names. Throws a usage ToolError naming the
// first mistake.
RenderOptions parseCommandLine(const std::vector<std::string>& arguments);

} // namespace halvorin::render
