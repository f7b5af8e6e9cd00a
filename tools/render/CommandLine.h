#pragma once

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

// "AZIMUTH,ELEVATION" in degrees, as --impulse-direction takes it; a
// usage error otherwise.
Direction parseDirection(const std::string& text);

// One --set: the parameter as the user named it (a name or an index, still
// unresolved because only the loaded plug-in knows its names) and the
// normalised value, already checked to lie in 0..1.
struct ParameterSetting {
    std::string parameter;
    float value = 0.0f;
};

struct RenderOptions {
    bool help = false;
    bool list = false;
    bool impulse = false;
    std::optional<Direction> impulseDirection;
    bool mono = false;
    bool fuma = false;
    bool quiet = false;
    std::string inputPath;
    std::string outputPath; // may stay empty only for --list, or --impulse with --plot
    std::string plotPath;
    std::string pluginPath; // empty: the library built or installed beside the tool
    int blockSize = 512;
    double tailSeconds = 3.0;
    SampleEncoding encoding = SampleEncoding::Default;
    std::vector<ParameterSetting> settings;
};

inline constexpr int kMaxBlockSize = 65536;
inline constexpr double kMaxTailSeconds = 3600.0;

// Parses the arguments after the program name. Throws a usage ToolError
// naming the first mistake.
RenderOptions parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string usageText();

} // namespace halvorin::render
