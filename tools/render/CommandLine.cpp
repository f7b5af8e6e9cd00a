#include "CommandLine.h"

#include "ToolError.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace halvorin::render {
namespace {

// The whole text must be a number: "0.5x" or "" is not.
std::optional<double> parseNumber(const std::string& text)
{
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first; // from_chars takes no plus sign; people write one
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

ParameterSetting parseSetting(const std::string& text)
{
    const auto equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        throw usageError("--set takes NAME=VALUE, got '" + text + "'");
    ParameterSetting setting;
    setting.parameter = text.substr(0, equals);
    const std::string valueText = text.substr(equals + 1);
    const auto value = parseNumber(valueText);
    if (!value || !std::isfinite(*value))
        throw usageError("--set " + text + ": the value '" + valueText + "' is not a number");
    if (*value < 0.0 || *value > 1.0)
        throw usageError("--set " + text + ": the value " + valueText +
                         " is outside 0..1 (parameters take the host's normalised value)");
    setting.value = static_cast<float>(*value);
    return setting;
}

SampleEncoding parseEncoding(const std::string& text)
{
    if (text == "float")
        return SampleEncoding::Float;
    if (text == "double")
        return SampleEncoding::Double;
    if (text == "pcm16")
        return SampleEncoding::Pcm16;
    if (text == "pcm24")
        return SampleEncoding::Pcm24;
    if (text == "pcm32")
        return SampleEncoding::Pcm32;
    throw usageError("--format takes float, double, pcm16, pcm24 or pcm32, got '" + text + "'");
}

bool takesValue(const std::string& option)
{
    return option == "--plugin" || option == "--set" || option == "--impulse-direction" ||
           option == "--tail" || option == "--block" || option == "--format" || option == "--plot";
}

void applyValueOption(RenderOptions& options, const std::string& option, const std::string& value)
{
    if (option == "--plugin") {
        if (value.empty())
            throw usageError("--plugin takes a file name");
        options.pluginPath = value;
    } else if (option == "--set") {
        options.settings.push_back(parseSetting(value));
    } else if (option == "--impulse-direction") {
        options.impulse = true;
        options.impulseDirection = parseDirection(value);
    } else if (option == "--tail") {
        const auto seconds = parseNumber(value);
        if (!seconds || !(*seconds >= 0.0 && *seconds <= kMaxTailSeconds))
            throw usageError("--tail takes seconds from 0 to 3600, got '" + value + "'");
        options.tailSeconds = *seconds;
    } else if (option == "--block") {
        const auto frames = parseInteger(value);
        if (!frames || *frames < 1 || *frames > kMaxBlockSize)
            throw usageError("--block takes a frame count from 1 to 65536, got '" + value + "'");
        options.blockSize = *frames;
    } else if (option == "--format") {
        options.encoding = parseEncoding(value);
    } else if (option == "--plot") {
        if (value.empty())
            throw usageError("--plot takes a file name");
        options.plotPath = value;
    }
}

bool applyFlag(RenderOptions& options, const std::string& option)
{
    if (option == "--help" || option == "-h")
        options.help = true;
    else if (option == "--list")
        options.list = true;
    else if (option == "--impulse")
        options.impulse = true;
    else if (option == "--mono")
        options.mono = true;
    else if (option == "--fuma")
        options.fuma = true;
    else if (option == "--quiet" || option == "-q")
        options.quiet = true;
    else
        return false;
    return true;
}

void assignPositionals(RenderOptions& options, const std::vector<std::string>& positionals)
{
    if (options.list) {
        if (!positionals.empty())
            throw usageError("--list takes no file names");
        return;
    }
    if (options.impulse) {
        if (positionals.size() > 1)
            throw usageError("--impulse takes one file name, the output");
        if (positionals.empty() && options.plotPath.empty())
            throw usageError("--impulse needs an output file, a --plot file or both");
        if (!positionals.empty())
            options.outputPath = positionals[0];
        return;
    }
    if (positionals.size() != 2)
        throw usageError(positionals.empty() ? "no input and output file given (see --help)"
                         : positionals.size() == 1 ? "no output file given (see --help)"
                                                   : "too many file names (see --help)");
    options.inputPath = positionals[0];
    options.outputPath = positionals[1];
}

void checkCombinations(const RenderOptions& options)
{
    if (options.mono && options.fuma)
        throw usageError("--mono and --fuma exclude each other: a FuMa file has four channels");
    if (options.impulse && (options.mono || options.fuma))
        throw usageError(std::string(options.mono ? "--mono" : "--fuma") +
                         " describes an input file, and --impulse reads none");
    if (options.list && options.impulse)
        throw usageError("--list and --impulse exclude each other");
}

} // namespace

Direction parseDirection(const std::string& text)
{
    const auto comma = text.find(',');
    const auto azimuth = comma == std::string::npos ? std::nullopt : parseNumber(text.substr(0, comma));
    const auto elevation =
        comma == std::string::npos ? std::nullopt : parseNumber(text.substr(comma + 1));
    if (!azimuth || !elevation || !std::isfinite(*azimuth) || !std::isfinite(*elevation))
        throw usageError("--impulse-direction takes AZIMUTH,ELEVATION in degrees, got '" + text + "'");
    if (*elevation < -90.0 || *elevation > 90.0)
        throw usageError("--impulse-direction: elevation " + text.substr(comma + 1) +
                         " is outside -90..90 degrees");
    return Direction{*azimuth, *elevation};
}

RenderOptions parseCommandLine(const std::vector<std::string>& arguments)
{
    RenderOptions options;
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positionals.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const auto equals = argument.find('=');
        const std::string option = argument.substr(0, equals);
        if (takesValue(option)) {
            if (equals != std::string::npos) {
                applyValueOption(options, option, argument.substr(equals + 1));
            } else {
                if (i + 1 == arguments.size())
                    throw usageError(option + " needs a value");
                applyValueOption(options, option, arguments[++i]);
            }
        } else if (equals != std::string::npos && applyFlag(options, option)) {
            throw usageError(option + " takes no value");
        } else if (!applyFlag(options, argument)) {
            throw usageError("unknown option " + argument + " (see --help)");
        }
    }
    if (options.help)
        return options;
    checkCombinations(options);
    assignPositionals(options, positionals);
    return options;
}

std::string usageText()
{
    return R"(Usage: halvorin-render [OPTIONS] INPUT OUTPUT
       halvorin-render --impulse [OPTIONS] [OUTPUT]
       halvorin-render --list [--plugin PATH] [--set NAME=VALUE]...

Runs a first-order Ambisonic file (AmbiX: channels W, Y, Z, X, SN3D) through
the Halvorin 2 plug-in, loaded the way a host loads it, and writes the result.
Input: WAV, W64, AIFF, FLAC or CAF. The output's type follows its extension
(.wav .w64 .aif .aiff .flac .caf .amb) and its rate is the input's.

  --set NAME=VALUE     set a parameter before rendering; NAME as --list shows
                       it (any case) or its index, VALUE the normalised 0..1
                       value. Repeatable; later ones win.
  --list               print each parameter's index, name, label, value and
                       display text, after any --set, and exit
  --mono               INPUT has one channel: an omnidirectional source in W
  --fuma               INPUT is FuMa B-format (W, X, Y, Z; W at -3 dB) even
                       without the B-format flag; the output is FuMa too
  --impulse            render the impulse response: a unit impulse in W
  --impulse-direction AZ,EL
                       a plane-wave impulse from azimuth AZ (to the left of
                       the front) and elevation EL (up), in degrees
  --tail SECONDS       silence appended so the reverb rings out (default 3)
  --block FRAMES       frames per process call (default 512)
  --format ENCODING    float (default; 24-bit for FLAC), double, pcm16, pcm24
                       or pcm32
  --plot FILE.png      picture of each channel's energy decay with its RT60;
                       the RT60 figures print on stdout as well
  --plugin PATH        the plug-in library (default: Halvorin2.so beside the
                       tool, or ../plugin/Halvorin2.so from the build tree,
                       or ../lib/vst/Halvorin2.so from an install prefix)
  --quiet, -q          no progress bar and no notes on stderr
  --help, -h           this text

Exit status: 0 done, 2 a mistake on the command line, 1 any other failure.
)";
}

} // namespace halvorin::render
