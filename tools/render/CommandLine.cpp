/*
 * Turns the argument list into a checked set of render options. One pass sorts arguments into
 * options, looked up in the table of described options, and file names, which are set aside. Only
 * after the pass are contradictory options refused and the file names given their roles, because
 * those depend on options that may come later on the line. Wrong input leaves as a usage error; a
 * described option without a branch here is a logic error, since the user did not cause it.
 */
#include "CommandLine.h"

#include "Documentation.h"
#include "LetterCase.h"
#include "ToolError.h"

#include "FactoryPresets.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace halvorin::render {

// The whole text must be a number: "1.5dB" and "" give nothing. Infinity and NaN do parse, so
// callers have to test for them or for a range.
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

namespace {

// Stricter than parseNumber: "+4" is refused, as is "4.5", where parsing stops at the point. A
// value too large for int is refused too.
std::optional<int> parseInteger(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The whole text a whole number from lowest to highest; a usage error
// "WHAT from LOWEST to HIGHEST, got 'TEXT'" otherwise.
int integerIn(const std::string& text, int lowest, int highest, const std::string& what)
{
    const auto value = parseInteger(text);
    if (!value || *value < lowest || *value > highest)
        throw usageError(what + " from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                         ", got '" + text + "'");
    return *value;
}

// Hands back the very reference it was given, so the result lives no longer than the argument; the
// callers copy it at once.
const std::string& nonEmpty(const std::string& value, const std::string& complaint)
{
    if (value.empty())
        throw usageError(complaint);
    return value;
}

// --set NAME=DISPLAY, or with `hostValue` --set-host NAME=NUMBER.
ParameterSetting parseSetting(const std::string& option, const std::string& text, bool hostValue)
{
    // Splits at the last equals sign, so a name may contain one but a value may not: "A=B=3" sets
    // "A=B" to "3". A sign in first place means the name is missing.
    const auto equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        throw usageError(option + " takes NAME=VALUE, got '" + text + "'");
    ParameterSetting setting;
    setting.parameter = text.substr(0, equals);
    const std::string valueText = text.substr(equals + 1);
    // A value made only of spaces counts as missing.
    if (valueText.find_first_not_of(' ') == std::string::npos)
        throw usageError(option + " " + text + ": no value after '='");
    if (!hostValue) {
        setting.displayText = valueText; // read in the display's terms once the plug-in is loaded
        return setting;
    }
    const auto value = parseNumber(valueText);
    // NaN would pass both range comparisons, as each is false for it; isfinite is what stops it.
    if (!value || !std::isfinite(*value) || *value < 0.0 || *value > 1.0)
        throw usageError(option + " " + text + ": the host value " + valueText +
                         " is not a number from 0 to 1 (--set takes what the plug-in displays)");
    setting.hostValue = static_cast<float>(*value);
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

// Options are applied in command-line order, so a repeated one overwrites its earlier value. The
// settings are the exception: they add up.
void applyValueOption(RenderOptions& options, const std::string& option, const std::string& value)
{
    if (option == "--plugin") {
        options.pluginPath = nonEmpty(value, "--plugin takes a file name");
    } else if (option == "--set" || option == "--set-host") {
        // Both spellings share one list, which keeps their relative order.
        options.settings.push_back(parseSetting(option, value, option == "--set-host"));
    } else if (option == "--impulse-direction") {
        // Giving a direction switches the impulse on, so --impulse need not be written as well.
        options.impulse = true;
        options.impulseDirection = parseDirection(value);
    } else if (option == "--mono-direction") {
        options.mono = true;
        options.monoDirection = parseDirection(value, option);
    } else if (option == "--tail") {
        if (value == "auto") {
            // Undoes a number from an earlier --tail, so the last one given wins.
            options.tailSeconds.reset();
            return;
        }
        const auto seconds = parseNumber(value);
        // Written as a negated "in range" so that NaN, which fails both comparisons, is refused
        // along with infinity.
        if (!seconds || !(*seconds >= 0.0 && *seconds <= kMaxTailSeconds))
            throw usageError("--tail takes auto or seconds from 0 to 3600, got '" + value + "'");
        options.tailSeconds = *seconds;
    } else if (option == "--rate") {
        options.impulseRate = integerIn(value, kMinRate, kMaxRate, "--rate takes a sample rate in Hz");
    } else if (option == "--tuning") {
        if (value == "plugin")
            options.tuning = RenderTuning::Plugin;
        else if (value == "resample")
            options.tuning = RenderTuning::Resample;
        else
            throw usageError("--tuning takes plugin or resample, got '" + value + "'");
    } else if (option == "--preset") {
        // Stores the table's own spelling rather than the user's, and fails here if there is no
        // such preset.
        options.preset = findPresetName(value);
    } else if (option == "--output-dir") {
        options.outputFolder = nonEmpty(value, "--output-dir takes a folder name");
    } else if (option == "--jobs" || option == "-j") {
        options.jobs = integerIn(value, 1, kMaxJobs, option + " takes a number of files to render at once");
    } else if (option == "--block") {
        options.blockSize = integerIn(value, 1, kMaxBlockSize, "--block takes a frame count");
    } else if (option == "--format") {
        options.encoding = parseEncoding(value);
    } else if (option == "--plot") {
        options.plotPath = nonEmpty(value, "--plot takes a file name");
    } else {
        // Reached when the option table lists an option with a value that has no branch above; a
        // new one must be added in both places.
        throw std::logic_error("the option " + option + " is described but not handled");
    }
}

// Flags are only ever switched on, so repeating one changes nothing.
void applyFlag(RenderOptions& options, const std::string& option)
{
    if (option == "--help" || option == "-h")
        options.help = true;
    else if (option == "--version")
        options.version = true;
    else if (option == "--list")
        options.list = true;
    else if (option == "--impulse")
        options.impulse = true;
    else if (option == "--mono")
        options.mono = true;
    else if (option == "--fuma")
        options.fuma = true;
    else if (option == "--ambix")
        options.ambix = true;
    else if (option == "--quiet" || option == "-q")
        options.quiet = true;
    else if (option == "--overwrite" || option == "-y")
        options.overwrite = true;
    else
        throw std::logic_error("the option " + option + " is described but not handled");
}

// Gives the file names their roles according to the mode: none for a listing, all inputs with an
// output folder, at most one output for an impulse, otherwise exactly input then output.
void assignPositionals(RenderOptions& options, const std::vector<std::string>& positionals)
{
    if (options.list) {
        if (!positionals.empty())
            throw usageError("--list takes no file names");
        return;
    }
    if (!options.outputFolder.empty()) {
        if (options.impulse)
            throw usageError("--output-dir takes input files, and --impulse reads none");
        if (positionals.empty())
            throw usageError("--output-dir needs at least one input file");
        options.inputPaths = positionals;
        return;
    }
    if (options.impulse) {
        if (positionals.size() > 1)
            throw usageError("--impulse takes one file name, the output");
        // The output file is optional only when a plot is asked for, so a run always produces
        // something.
        if (positionals.empty() && options.plotPath.empty())
            throw usageError("--impulse needs an output file, a --plot file or both");
        if (!positionals.empty())
            options.outputPath = positionals[0];
        return;
    }
    if (positionals.size() != 2)
        throw usageError(positionals.empty() ? "no input and output file given (see --help)"
                         : positionals.size() == 1 ? "no output file given (see --help)"
                                                   : "too many file names (several inputs need "
                                                     "--output-dir DIR; see --help)");
    options.inputPath = positionals[0];
    options.outputPath = positionals[1];
}

// Looks at options alone, before file names are considered, so a contradiction is reported ahead
// of a wrong number of files.
void checkCombinations(const RenderOptions& options)
{
    if (options.mono && options.fuma)
        throw usageError("--mono and --fuma exclude each other: a FuMa file has four channels");
    if (options.ambix && (options.mono || options.fuma))
        throw usageError(std::string("--ambix and ") + (options.mono ? "--mono" : "--fuma") +
                         " exclude each other");
    // The pairs among these three were refused above, so at most one is set here and the message
    // names the right one.
    if (options.impulse && (options.mono || options.fuma || options.ambix))
        throw usageError(std::string(options.mono ? "--mono" : options.fuma ? "--fuma" : "--ambix") +
                         " describes an input file, and --impulse reads none");
    if (options.list && options.impulse)
        throw usageError("--list and --impulse exclude each other");
    if (options.impulseRate && !options.impulse)
        throw usageError("--rate sets the rate of an --impulse render; a file keeps its own rate");
    if (options.list && !options.outputFolder.empty())
        throw usageError("--list and --output-dir exclude each other");
}

} // namespace

// Collects the names it passes while searching, so a failed search can list every preset.
std::string findPresetName(const std::string& name)
{
    std::string names;
    for (const FactoryPreset& preset : kFactoryPresets) {
        if (equalIgnoringCase(preset.name, name))
            return std::string(preset.name);
        names.append(names.empty() ? "" : ", ").append(preset.name);
    }
    throw usageError("no factory preset '" + name + "'; there are " + names);
}

Direction parseDirection(const std::string& text, const std::string& option)
{
    // Splits at the first comma: in "30,10,5" the elevation text is "10,5", which does not parse.
    // A space after the comma is refused too, because from_chars skips none.
    const auto comma = text.find(',');
    const auto azimuth = comma == std::string::npos ? std::nullopt : parseNumber(text.substr(0, comma));
    const auto elevation =
        comma == std::string::npos ? std::nullopt : parseNumber(text.substr(comma + 1));
    if (!azimuth || !elevation || !std::isfinite(*azimuth) || !std::isfinite(*elevation))
        throw usageError(option + " takes AZIMUTH,ELEVATION in degrees, got '" + text + "'");
    // Only elevation is limited. Azimuth may be any finite angle, as the encoder reduces it to one
    // turn.
    if (*elevation < -90.0 || *elevation > 90.0)
        throw usageError(option + ": elevation " + text.substr(comma + 1) +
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
        // A lone "-" is too short to be an option and counts as a file name.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positionals.push_back(argument);
            continue;
        }
        // After this, names that begin with a dash can be given as files.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Handled before the lookup, which would otherwise search for "-j4" as a name. "-j=4" is
        // left to the general path.
        if (argument.rfind("-j", 0) == 0 && argument.size() > 2 && argument[2] != '=') {
            applyValueOption(options, "-j", argument.substr(2)); // -j4
            continue;
        }
        // The options the tool documents are the ones it takes.
        const auto equals = argument.find('=');
        // Cuts at the first equals sign, so "--set=A=3" yields the option "--set" and the value
        // "A=3". Without a sign the whole argument is the option.
        const std::string option = argument.substr(0, equals);
        const OptionDescription* described = findOption(option);
        if (described == nullptr)
            throw usageError("unknown option " + argument + " (see --help)");
        if (described->value.empty()) {
            if (equals != std::string::npos)
                throw usageError(option + " takes no value");
            applyFlag(options, option);
        } else if (equals != std::string::npos) {
            applyValueOption(options, option, argument.substr(equals + 1));
        } else {
            if (i + 1 == arguments.size())
                throw usageError(option + " needs a value");
            // The next argument is taken whatever it looks like, so a direction such as "-30,0"
            // works despite its dash; advancing i keeps it from being read again.
            applyValueOption(options, option, arguments[++i]);
        }
    }
    // Help and version need no files, so the remaining checks are skipped. A malformed option has
    // already thrown in the loop.
    if (options.help || options.version)
        return options;
    // Must come first: assignPositionals returns early for a listing and would let its conflict
    // with --impulse pass unnoticed.
    checkCombinations(options);
    assignPositionals(options, positionals);
    return options;
}

} // namespace halvorin::render
