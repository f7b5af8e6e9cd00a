#include "RenderCommand.h"

#include "AmbisonicConversion.h"
#include "AtomicOutputFile.h"
#include "BatchProgress.h"
#include "ClippingReport.h"
#include "DecayAnalysis.h"
#include "DecayPlot.h"
#include "Documentation.h"
#include "FactoryPresets.h"
#include "ImpulseResponse.h"
#include "LetterCase.h"
#include "ParameterText.h"
#include "PathNames.h"
#include "PluginChain.h"
#include "PluginHost.h"
#include "PluginLocation.h"
#include "ProgressBar.h"
#include "SettingScale.h"
#include "SoundFiles.h"
#include "TemporaryFiles.h"
#include "ToolError.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifndef HALVORIN_VERSION
#define HALVORIN_VERSION "unknown"
#endif

namespace halvorin::render {
namespace {

// How many of `frames` frames of four channels are infinite or not a number.
std::int64_t countNonFinite(float* const* channels, std::size_t frames)
{
    std::int64_t count = 0;
    for (int c = 0; c < 4; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            count += std::isfinite(channels[c][i]) ? 0 : 1;
    return count;
}

constexpr std::array<const char*, 4> kAmbixChannelNames = {"W", "Y", "Z", "X"};
constexpr std::array<const char*, 4> kFumaChannelNames = {"W", "X", "Y", "Z"};

// --tail auto: the render ends once every channel has stayed below -90 dBFS
// for 100 ms after the input, or after 60 s of tail (Freeze never decays).
constexpr double kQuietDb = -90.0;
constexpr double kQuietSeconds = 0.1;
constexpr double kAutoTailCapSeconds = 60.0;

// Files are read and written this many frames at a time, whatever the
// block size, so a small --block costs process calls but no extra I/O.
constexpr std::size_t kFileChunkFrames = 65536;

// Lines on stderr, each whole: several files may render at once. In a
// batch each line names its file first, once: a line that starts with the
// file's name already is not prefixed with it again.
class Messages {
public:
    // `batchBar`, when given, is the batch's progress bar, taken off its line
    // before each message.
    Messages(std::string fileName, bool quiet, BatchProgress* batchBar = nullptr)
        : file(std::move(fileName)), quietNotes(quiet), bar(batchBar)
    {
    }

    void note(const std::string& text) const
    {
        if (!quietNotes)
            line(text);
    }
    void warning(const std::string& text) const { print(text, "warning: "); }
    void line(const std::string& text) const { print(text, ""); }
    static std::mutex& stderrLock()
    {
        static std::mutex lock;
        return lock;
    }

private:
    void print(const std::string& text, const char* kind) const
    {
        const bool named = file.empty() || text.rfind(file + " ", 0) == 0;
        const std::string prefix = "halvorin-render: " + (named ? std::string() : file + ": ") + kind;
        const std::lock_guard lock(stderrLock());
        if (bar != nullptr)
            bar->eraseLocked();
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), text.c_str());
        std::fflush(stderr);
    }

    std::string file;
    bool quietNotes;
    BatchProgress* bar;
};

// Where a render says how far it has come: frames done of those expected so
// far, and at the end how many seconds of audio it rendered.
struct ProgressReport {
    std::function<void(std::int64_t done, std::int64_t expected)> update;
    std::function<void(double secondsOfAudio)> finish;
};

// What a run says at most once, however many files it renders.
struct OnceARun {
    std::atomic<bool> speakerLayoutSaid{false};
};

// Where a path would live: its folder resolved, its own name as written. Used
// to compare two paths of which one or both do not exist yet.
std::string placeOf(const std::string& path)
{
    const std::string folder = folderOf(path);
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                               &std::free);
    return (resolved ? std::string(resolved.get()) : folder) + "/" + baseNameOf(path);
}

// The same file under any name: one inode, or (when a file does not exist
// yet) the same folder and name.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat statusA {}, statusB {};
    const bool aExists = ::stat(a.c_str(), &statusA) == 0;
    const bool bExists = ::stat(b.c_str(), &statusB) == 0;
    if (aExists && bExists)
        return statusA.st_dev == statusB.st_dev && statusA.st_ino == statusB.st_ino;
    if (aExists != bExists)
        return false;
    return placeOf(a) == placeOf(b);
}

void refuseOverlaps(const std::string& input, const std::string& output, const std::string& plot)
{
    if (!input.empty() && !output.empty() && sameFile(input, output))
        throw usageError("the output " + output + " is the input file; the input is never overwritten");
    if (!plot.empty() && !endsWithIgnoringCase(plot, ".png"))
        throw usageError("the plot " + plot + " is a PNG picture and needs a name ending in .png");
    if (!input.empty() && !plot.empty() && sameFile(input, plot))
        throw usageError("the plot " + plot + " is the input file; the input is never overwritten");
    if (!output.empty() && !plot.empty() && sameFile(output, plot))
        throw usageError("the plot and the output are the same file " + plot);
}

// An existing file is replaced only when the user asked for it: two file
// names where one input and one output were meant (a glob matching two
// takes) would otherwise render the first over the second.
void refuseExisting(const std::string& path, bool overwrite, const char* what)
{
    struct stat status {};
    if (overwrite || path.empty() || ::lstat(path.c_str(), &status) != 0)
        return;
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return; // a folder is refused when the file is opened, saying so
    throw usageError(std::string(what) + " " + path +
                     " exists already; give --overwrite (or -y) to replace it");
}

// An existing file the user may not write is not replaced behind its back:
// the rename would succeed where writing into it would not. The message
// gives the system's reason and what lies behind it.
void refuseUnwritable(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return;
    if (::access(path.c_str(), W_OK) == 0)
        return;
    const int error = errno;
    std::string why;
    if (error == EACCES) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(status.st_mode & 0777));
        why = status.st_uid == ::geteuid() ? std::string(" (it is yours but read-only, mode ") + mode + ")"
                                           : " (it belongs to another user)";
    }
    throw failure("cannot write " + path + ": " + std::strerror(error) + why + "; it is left as it is");
}

std::string channelCountText(int channels)
{
    return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

// The preset's eleven values, then each --set and --set-host, as parameter
// indices and host values.
std::vector<ResolvedSetting> resolveSettings(const PluginHost& host, const RenderOptions& options)
{
    std::vector<ResolvedSetting> resolved;
    if (!options.preset.empty()) {
        const auto preset = std::find_if(kFactoryPresets.begin(), kFactoryPresets.end(),
                                         [&](const FactoryPreset& p) { return p.name == options.preset; });
        if (host.parameterCount() != static_cast<int>(preset->values.size()))
            throw failure("the plug-in has " + std::to_string(host.parameterCount()) +
                          " parameters; a factory preset sets " + std::to_string(preset->values.size()));
        for (std::size_t i = 0; i < preset->values.size(); ++i)
            resolved.push_back({static_cast<int>(i), preset->values[i]});
    }
    for (const ParameterSetting& setting : options.settings) {
        const auto index = host.findParameter(setting.parameter);
        if (!index)
            throw usageError("the plug-in has no parameter '" + setting.parameter +
                             "' (--list shows their names and indices)");
        if (setting.hostValue) {
            resolved.push_back({*index, *setting.hostValue});
            continue;
        }
        const std::string name = host.parameterName(*index);
        const auto known = knownSetting(host, *index);
        if (!known)
            throw usageError("--set " + name + "=" + setting.displayText +
                             ": the tool reads displays of Halvorin 2 only; give the host value 0..1 "
                             "with --set-host \"" + name + "=VALUE\"");
        resolved.push_back({*index, hostValueFor(*known, name, setting.displayText)});
    }
    return resolved;
}

// How much a setting's line says: all of it for the printout, the value
// alone for a picture's title.
enum class SettingDetail { Full, Brief };

// "Wet level = -20.00 dB (host value 0.033333335, display -19. dB)": the true
// value first where the tool knows it, then the host value and what the
// plug-in displays for it now. Brief: "Wet level = -20.00 dB", or the host
// value for another plug-in's parameter.
std::string settingLine(const PluginHost& host, int index, float value, SettingDetail detail)
{
    const std::string hostValue = "host value " + hostValueText(value);
    const std::string display = "display " + displayWithUnit(host, index);
    const auto known = knownSetting(host, index);
    const std::string name = host.parameterName(index) + " = ";
    if (!known)
        return name + hostValue + (detail == SettingDetail::Full ? " (" + display + ")" : "");
    const std::string shown = shownValue(*known, value);
    return name + shown + (detail == SettingDetail::Full ? " (" + hostValue + ", " + display + ")" : "");
}

// Each parameter the settings changed, once, in the order first changed,
// with the value last set.
std::vector<std::string> settingLines(const PluginHost& host, const std::vector<ResolvedSetting>& settings,
                                      SettingDetail detail = SettingDetail::Full)
{
    std::vector<int> order;
    for (const ResolvedSetting& setting : settings)
        if (std::find(order.begin(), order.end(), setting.index) == order.end())
            order.push_back(setting.index);
    std::vector<std::string> lines;
    for (const int index : order) {
        float value = 0.0f;
        for (const ResolvedSetting& setting : settings)
            if (setting.index == index)
                value = setting.value;
        lines.push_back(settingLine(host, index, value, detail));
    }
    return lines;
}

// The parameters as a table: index, name, label, host value, the true value
// (where the tool knows the display) and the plug-in's display; then what
// --set takes for each and the factory presets.
void printParameters(const PluginHost& host)
{
    const bool known = knownSetting(host, 0).has_value();
    using Row = std::vector<std::string>;
    std::vector<Row> rows = {{"index", "name", "label", "host value", "display"}};
    if (known)
        rows[0].insert(rows[0].begin() + 4, "true value");
    for (int i = 0; i < host.parameterCount(); ++i) {
        const float value = host.parameter(i);
        Row row = {std::to_string(i), host.parameterName(i), host.parameterLabel(i), hostValueText(value),
                   host.parameterDisplay(i)};
        if (known)
            row.insert(row.begin() + 4, shownValue(*knownSetting(host, i), value));
        rows.push_back(std::move(row));
    }
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const Row& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t c = 0; c + 1 < row.size(); ++c)
            line += row[c] + std::string(widths[c] - row[c].size() + 2, ' ');
        std::printf("%s%s\n", line.c_str(), row.back().c_str());
    }

    if (known) {
        std::printf("\n--set NAME=VALUE takes what the display shows, its unit optional; --set-host\n"
                    "NAME=VALUE the host value 0..1 that automation stores:\n");
        for (int i = 0; i < host.parameterCount(); ++i)
            std::printf("  %-*s  %s\n", static_cast<int>(widths[1]), host.parameterName(i).c_str(),
                        acceptedText(*knownSetting(host, i)).c_str());
    } else {
        std::printf("\nThe tool reads the displays of Halvorin 2 only: set these parameters with\n"
                    "--set-host NAME=VALUE, the host value 0..1 that automation stores.\n");
    }
    std::printf("\n--preset NAME sets all %zu parameters, before any --set:\n", kFactoryPresets[0].values.size());
    for (const FactoryPreset& preset : kFactoryPresets)
        std::printf("  %.*s\n", static_cast<int>(preset.name.size()), preset.name.data());
}

// A reverb frozen from the first sample takes in none of the input: the
// render is the dry signal alone, silence at the default Dry level.
void warnOfAFrozenStart(const PluginHost& host, const Messages& messages)
{
    const int mode = static_cast<int>(Setting::Mode), dry = static_cast<int>(Setting::Dry);
    if (!knownSetting(host, mode) || shownFromSetting(Setting::Mode, host.parameter(mode)) == 0.0)
        return;
    messages.warning(std::string("Mode is Freeze from the start, and a frozen reverb takes in no input: the "
                                 "output is the dry signal alone") +
                     (host.parameter(dry) == 0.0f ? " (Dry level -oo: silence)" : ""));
}

std::string impulseDescription(const RenderOptions& options)
{
    if (!options.impulseDirection)
        return "unit impulse in W";
    char text[96];
    std::snprintf(text, sizeof text, "plane wave from azimuth %g\u00b0, elevation %g\u00b0",
                  options.impulseDirection->azimuthDegrees, options.impulseDirection->elevationDegrees);
    return text;
}

// The setting lines joined, broken into lines short enough for the plot's
// title.
std::string settingsDescription(const std::vector<std::string>& lines)
{
    std::string text, line;
    for (const std::string& item : lines) {
        if (!line.empty() && line.size() + item.size() > 90) {
            text.append(line).append(",\n");
            line.clear();
        }
        if (!line.empty())
            line.append(", ");
        line.append(item);
    }
    text += line;
    return text.empty() ? "default settings" : text;
}

// The audio source: a file (AmbiX, FuMa or mono) or the impulse, each
// followed by silence; filled into the four AmbiX input channels a chunk at
// a time.
class Source {
public:
    Source(const RenderOptions& options, InputFile* file, bool fumaInput)
        : input(file), mono(options.mono), fuma(fumaInput),
          impulseFrame(options.impulseDirection ? encodePlaneWave(*options.impulseDirection)
                                                : AmbixFrame{1.0f, 0.0f, 0.0f, 0.0f}),
          monoGains(options.monoDirection ? encodePlaneWave(*options.monoDirection)
                                          : AmbixFrame{1.0f, 0.0f, 0.0f, 0.0f}),
          fileChannels(file ? static_cast<std::size_t>(file->channels()) : 4)
    {
    }

    std::int64_t frames() const { return input ? std::max<std::int64_t>(0, input->frames()) : 1; }
    // The frame an impulse render starts with.
    AmbixFrame impulse() const { return impulseFrame; }

    // Writes `frames` frames into the channels, zeros after the source's end.
    void fill(float* const* channels, std::size_t frames, std::int64_t position)
    {
        for (int c = 0; c < 4; ++c)
            std::fill(channels[c], channels[c] + frames, 0.0f);
        if (!input) {
            if (position == 0 && frames > 0)
                for (int c = 0; c < 4; ++c)
                    channels[c][0] = impulseFrame[static_cast<std::size_t>(c)];
            return;
        }
        if (ended)
            return;
        fileBlock.resize(frames * fileChannels);
        const std::size_t got = input->read(fileBlock.data(), frames);
        ended = got < frames;
        if (mono) {
            // A plane wave: each channel the sample times its direction's gain.
            for (std::size_t c = 0; c < 4; ++c) {
                if (monoGains[c] == 0.0f)
                    continue;
                for (std::size_t i = 0; i < got; ++i)
                    channels[c][i] = c == 0 ? fileBlock[i] : fileBlock[i] * monoGains[c];
            }
            return;
        }
        if (fuma)
            fumaToAmbix(fileBlock.data(), got);
        for (std::size_t i = 0; i < got; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                channels[c][i] = fileBlock[4 * i + c];
    }

private:
    InputFile* input;
    bool mono;
    bool fuma;
    AmbixFrame impulseFrame;
    AmbixFrame monoGains;
    std::size_t fileChannels;
    std::vector<float> fileBlock;
    bool ended = false;
};

// How long the render runs: the source, then a fixed tail or, for --tail
// auto, until the output has been quiet for 100 ms after the source ends.
class RenderLength {
public:
    RenderLength(std::int64_t sourceFrames, std::optional<double> tailSeconds, int rate)
        : source(sourceFrames), fixed(tailSeconds.has_value()),
          fixedEnd(sourceFrames + std::llround(tailSeconds.value_or(0.0) * rate)),
          cap(sourceFrames + std::llround(kAutoTailCapSeconds * rate)),
          quietFrames(std::llround(kQuietSeconds * rate)), second(rate)
    {
    }

    // The most frames the render can take.
    std::int64_t mostFrames() const { return fixed ? fixedEnd : cap; }

    // Takes the output frames from `position` on; returns how many of them
    // belong to the render (fewer once the end is found).
    std::size_t take(const float* interleaved, std::size_t frames, std::int64_t position)
    {
        if (fixed)
            return static_cast<std::size_t>(std::clamp<std::int64_t>(fixedEnd - position, 0,
                                                                    static_cast<std::int64_t>(frames)));
        const float quiet = static_cast<float>(std::pow(10.0, kQuietDb / 20.0));
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                if (!(std::fabs(interleaved[4 * i + c]) < quiet))
                    lastLoud = position + static_cast<std::int64_t>(i);
        const std::int64_t end = std::min(cap, std::max(source, lastLoud + 1) + quietFrames);
        if (end <= position + static_cast<std::int64_t>(frames)) {
            capped = end == cap && std::max(source, lastLoud + 1) + quietFrames > cap;
            return static_cast<std::size_t>(std::max<std::int64_t>(0, end - position));
        }
        return frames;
    }

    // For the progress bar: the whole when known, else a guess that grows.
    std::int64_t expectedFrames() const
    {
        if (fixed)
            return fixedEnd;
        return std::min(cap, std::max(source + 3 * second, lastLoud + second));
    }

    bool reachedCap() const { return capped; }

private:
    std::int64_t source;
    bool fixed;
    std::int64_t fixedEnd; // with a fixed tail
    std::int64_t cap;
    std::int64_t quietFrames;
    std::int64_t second;
    std::int64_t lastLoud = -1;
    bool capped = false;
};

// The reverb at the render's settings: its impulse response, rendered as the
// render ran the plug-in, printed as figures and drawn when asked.
void reportImpulseResponse(const ImpulseResponseRequest& request, const std::string& title,
                           const std::string& settings, AtomicOutputFile* plotFile)
{
    const std::array<std::vector<float>, 4> response = renderImpulseResponse(request);
    const auto framesPerBin = static_cast<std::size_t>(std::max(1, request.rate / 1000));
    DecayPlotRequest plot;
    plot.title = title + "\n" + settings;
    plot.secondsPerPoint = static_cast<double>(framesPerBin) / request.rate;
    plot.durationSeconds = static_cast<double>(response[0].size()) / request.rate;
    for (std::size_t c = 0; c < 4; ++c)
        plot.channels.push_back({kAmbixChannelNames[c], analyseResponse(response[c], request.rate, framesPerBin)});

    std::string oneLine = settings;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    std::printf("%s, %s:\n", title.c_str(), oneLine.c_str());
    for (const ChannelDecay& channel : plot.channels)
        std::printf("  %s\n", reverbTimeText(channel).c_str());
    for (const std::string& line : bandTableLines(plot.channels))
        std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
    if (plotFile != nullptr) {
        plot.pngPath = plotFile->temporaryPath();
        drawDecayPlot(plot);
    }
}

// What the settings are, for the picture's title: the preset by name, then
// each --set; "default settings" when there are none.
std::string titleSettings(const RenderOptions& options, const PluginHost& host,
                          const std::vector<ResolvedSetting>& settings)
{
    const std::size_t presetCount = options.preset.empty() ? 0 : kFactoryPresets[0].values.size();
    const std::vector<ResolvedSetting> changes(settings.begin() + static_cast<std::ptrdiff_t>(
                                                                      std::min(presetCount, settings.size())),
                                               settings.end());
    std::vector<std::string> items;
    if (!options.preset.empty())
        items.push_back("preset " + options.preset);
    for (const std::string& line : settingLines(host, changes, SettingDetail::Brief))
        items.push_back(line);
    return items.empty() ? "default settings" : settingsDescription(items);
}

// The line of the settings printout that says --tuning resample is in force.
std::string tuningText(int rate)
{
    if (rate == kTunedRate)
        return "tuning: resample: the plug-in at 44100 Hz, the rate it is tuned for: nothing to convert";
    return "tuning: resample: the plug-in at 44100 Hz, the rate it is tuned for, the audio converted from " +
           std::to_string(rate) + " Hz and back (libsoxr, high quality, lined up sample for sample)";
}

std::string gibibytes(std::int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    return text;
}

// One render: an input file (or the impulse) into an output file and/or a
// plot, telling `progress` how far it is.
void renderOne(const RenderOptions& options, const std::string& pluginPath, const std::string& inputPath,
               const std::string& outputPath, const Messages& messages, OnceARun& once,
               const ProgressReport& progress)
{
    // Mistakes on the command line first, before any file is touched.
    if (!outputPath.empty())
        chooseOutputFormat(outputPath, options.encoding, false);
    refuseOverlaps(inputPath, outputPath, options.plotPath);
    refuseExisting(outputPath, options.overwrite, "the output");
    refuseExisting(options.plotPath, options.overwrite, "the plot");
    refuseUnwritable(outputPath);
    refuseUnwritable(options.plotPath);
    if (!options.plotPath.empty())
        checkPlotter();

    std::unique_ptr<InputFile> input;
    bool fumaIn = false;
    bool namedFuma = false;
    if (!options.impulse) {
        input = std::make_unique<InputFile>(inputPath);
        const int channels = input->channels();
        if (options.mono && channels != 1)
            throw failure(inputPath + " has " + channelCountText(channels) + "; --mono expects 1");
        if (!options.mono && channels != 4)
            throw failure(inputPath + " has " + channelCountText(channels) +
                          "; 4 are expected (first-order AmbiX: W, Y, Z, X)" +
                          (channels == 1 ? ", or give --mono for a 1-channel source" : ""));
        // A .amb file is FuMa by definition, flagged or not (sox writes no
        // flag); only an explicit option says otherwise.
        const bool flagged = input->hasBFormatFlag();
        namedFuma = !flagged && endsWithIgnoringCase(inputPath, ".amb");
        fumaIn = !options.mono && !options.ambix && (options.fuma || flagged || namedFuma);
        for (const std::string& oddity : input->oddities())
            messages.warning(inputPath + " " + oddity);
        const std::string speakers = input->speakerNames();
        if (!options.mono && !options.ambix && !fumaIn && !speakers.empty() &&
            !once.speakerLayoutSaid.exchange(true))
            messages.warning(inputPath + " names speakers in its header (" + speakers +
                             "); read as AmbiX, like any such file in this run (--fuma if FuMa)");
    }
    const OutputFormat outputFormat =
        outputPath.empty() ? OutputFormat{} : chooseOutputFormat(outputPath, options.encoding, fumaIn);
    // An impulse is rendered at the rate the reverb is tuned for, unless --rate says otherwise.
    const int rate = input ? input->sampleRate() : options.impulseRate.value_or(kTunedRate);

    Source source(options, input.get(), fumaIn);
    RenderLength length(source.frames(), options.tailSeconds, rate);
    if (outputFormat.maxBytes > 0) {
        const std::int64_t mostBytes = length.mostFrames() * outputFormat.bytesPerFrame;
        if (mostBytes > outputFormat.maxBytes - (1 << 20))
            // A FuMa input makes a .wav FuMa too, with the same 32-bit sizes.
            throw usageError("the output " + outputPath + " may grow to " + gibibytes(mostBytes) +
                             ", past the 4 GiB its file type can describe; write " +
                             (fumaIn ? "" : ".wav (plain AmbiX, RF64 when large), ") + ".w64 or .caf");
    }

    PluginHost host(pluginPath);
    const std::vector<ResolvedSetting> settings = resolveSettings(host, options);

    if (fumaIn && namedFuma && !options.fuma)
        messages.warning(inputPath + " has no B-format flag; read as FuMa (W, X, Y, Z; W at -3 dB) "
                                     "since it is named .amb, and written back as FuMa (--ambix if AmbiX)");
    else if (fumaIn)
        messages.note(inputPath + " is FuMa B-format (W, X, Y, Z; W at -3 dB)" +
                      (options.fuma ? "" : " by its header") +
                      ": converting it to AmbiX on the way in and back to FuMa on the way out");
    else if (outputFormat.fuma)
        messages.note("writing " + outputPath + " as FuMa B-format (W, X, Y, Z; W at -3 dB)");
    if (rate != kTunedRate && options.tuning == RenderTuning::Plugin) {
        char scale[32];
        std::snprintf(scale, sizeof scale, "%.3f", static_cast<double>(kTunedRate) / rate);
        messages.warning((input ? inputPath + " is at " : "rendering at ") + std::to_string(rate) +
                         " Hz; the reverb is tuned for 44100 Hz, so its delays and decay times scale by " +
                         scale + " (--tuning resample renders the room of 44100 Hz)");
    }

    std::unique_ptr<AtomicOutputFile> audioFile;
    std::unique_ptr<OutputFile> writer;
    if (!outputPath.empty()) {
        audioFile = std::make_unique<AtomicOutputFile>(outputPath);
        writer = std::make_unique<OutputFile>(*audioFile, outputFormat, rate);
    }
    std::unique_ptr<AtomicOutputFile> plotFile;
    if (!options.plotPath.empty())
        plotFile = std::make_unique<AtomicOutputFile>(options.plotPath);

    // The calls a host makes before it plays: open (done by PluginHost), the
    // sample rate, the block size, resume; then the user's settings.
    PluginChain chain(host, options.tuning, rate, options.blockSize);
    resumeWithSettings(host, settings);
    const std::vector<std::string> changed = settingLines(host, settings);
    for (const std::string& line : changed)
        messages.note(line);
    warnOfAFrozenStart(host, messages);
    // The plug-in's own tuning at another rate has its warning above.
    if (options.tuning == RenderTuning::Resample)
        messages.note(tuningText(rate));

    const std::size_t block = static_cast<std::size_t>(options.blockSize);
    const std::size_t chunk = (kFileChunkFrames + block - 1) / block * block;
    std::vector<float> inputChunk(4 * chunk);
    float* inputs[4];
    for (std::size_t c = 0; c < 4; ++c)
        inputs[c] = inputChunk.data() + c * chunk;
    // The output the chain has made and the render not yet taken: with
    // converters it comes out later than the input went in.
    std::vector<float> pending;
    ClippingCounter clipping;
    // Damaged input: Halvorin 2 reads such samples as silence without a
    // word, so the tool says it.
    std::int64_t nonFiniteInputs = 0;

    std::int64_t fed = 0;
    std::int64_t done = 0;
    for (;;) {
        const std::int64_t wanted = length.mostFrames() - done;
        if (wanted <= 0)
            break;
        // Directly, each chunk brings out as many frames as it takes in;
        // through converters whole chunks go in until the output is complete.
        const std::size_t frames = chain.converts()
                                       ? chunk
                                       : static_cast<std::size_t>(std::min<std::int64_t>(
                                             static_cast<std::int64_t>(chunk), wanted));
        source.fill(inputs, frames, fed);
        if (input)
            nonFiniteInputs += countNonFinite(inputs, frames);
        fed += static_cast<std::int64_t>(frames);
        chain.process(inputs, frames, pending);
        const std::size_t ready = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(pending.size() / 4), wanted));
        float* interleaved = pending.data();
        const std::size_t kept = length.take(interleaved, ready, done);
        if (writer) {
            if (outputFormat.fuma)
                ambixToFuma(interleaved, kept);
            if (outputFormat.integer)
                clipping.add(interleaved, kept);
            writer->write(interleaved, kept);
        }
        done += static_cast<std::int64_t>(kept);
        progress.update(done, length.expectedFrames());
        if (kept < ready)
            break;
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(4 * kept));
    }
    progress.finish(static_cast<double>(done) / rate);
    host.suspend();
    if (writer)
        writer->close();
    if (input && input->framesRead() < input->frames())
        messages.warning(inputPath + " ended after " + std::to_string(input->framesRead()) + " of the " +
                         std::to_string(input->frames()) + " frames its header gives; rendered those");
    if (nonFiniteInputs > 0)
        messages.warning(inputPath + " holds " + std::to_string(nonFiniteInputs) +
                         (nonFiniteInputs == 1 ? " sample that is" : " samples that are") +
                         " not finite (NaN or infinity): the input is damaged");
    if (length.reachedCap())
        messages.warning("the reverb was still above -90 dBFS after 60 s of tail (Freeze never "
                         "decays); stopped there. Give --tail SECONDS for another length");
    if (audioFile)
        audioFile->commit();
    for (const std::string& line :
         clippingReport(clipping, outputPath, outputFormat.fuma ? kFumaChannelNames : kAmbixChannelNames))
        messages.line(line);

    if (options.impulse || plotFile) {
        ImpulseResponseRequest request;
        request.pluginPath = pluginPath;
        request.settings = settings;
        request.rate = rate;
        request.tuning = options.tuning;
        request.blockSize = options.blockSize;
        request.impulse = source.impulse();
        const std::string title =
            "Impulse response of Halvorin 2 (" + impulseDescription(options) + ", " + std::to_string(rate) +
            " Hz" + (options.tuning == RenderTuning::Resample && rate != kTunedRate ? ", resampled" : "") +
            (options.impulse ? "" : ", the settings of the render of " + baseNameOf(inputPath)) + ")";
        try {
            reportImpulseResponse(request, title, titleSettings(options, host, settings), plotFile.get());
            if (plotFile)
                plotFile->commit();
        } catch (const ToolError& error) {
            if (!audioFile)
                throw;
            throw failure(std::string(error.what()) + "; the audio in " + outputPath + " is complete");
        }
    }
}

// Several inputs into one folder, `jobs` at a time, each with a plug-in
// instance of its own. A failing file is reported and the rest go on.
int renderBatch(const RenderOptions& options, const std::string& pluginPath)
{
    if (!options.plotPath.empty())
        throw usageError("--plot draws one render; it does not go with --output-dir");
    std::set<std::string> names;
    for (const std::string& input : options.inputPaths)
        if (!names.insert(baseNameOf(input)).second)
            throw usageError("two inputs are named " + baseNameOf(input) + "; their outputs in " +
                             options.outputFolder + " would collide");
    struct stat status {};
    if (::stat(options.outputFolder.c_str(), &status) != 0 &&
        ::mkdir(options.outputFolder.c_str(), 0777) != 0 && errno != EEXIST)
        throw failure("cannot make the folder " + options.outputFolder + ": " + std::strerror(errno));
    if (::stat(options.outputFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw failure("cannot write into " + options.outputFolder + ": it is not a folder");

    // "out/" as a user types it names the same folder as "out".
    const std::string folder =
        options.outputFolder + (options.outputFolder.back() == '/' ? "" : "/");
    const std::size_t count = options.inputPaths.size();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs = std::min<std::size_t>(
        count, options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : std::min<unsigned>(cores, kMaxJobs));
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failures{0};
    OnceARun once;
    std::atomic<std::size_t> refusals{0}; // failures that were mistakes on the command line
    // On a terminal one bar for the whole batch, which says what a line per
    // written file would.
    const bool barShown = !options.quiet && ::isatty(STDERR_FILENO);
    ProgressBar bar(stderr, barShown, ProgressBar::terminalColumns(STDERR_FILENO));
    BatchProgress batch(bar, count, Messages::stderrLock());
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            const std::string& input = options.inputPaths[i];
            const std::string output = folder + baseNameOf(input);
            const Messages messages(input, options.quiet, barShown ? &batch : nullptr);
            double seconds = 0.0;
            const ProgressReport progress{
                [&](std::int64_t done, std::int64_t expected) {
                    if (barShown && expected > 0)
                        batch.fileProgress(i, static_cast<double>(done) / static_cast<double>(expected));
                },
                [&](double secondsOfAudio) { seconds = secondsOfAudio; }};
            try {
                renderOne(options, pluginPath, input, output, messages, once, progress);
                if (!barShown)
                    messages.note("written to " + output);
            } catch (const ToolError& error) {
                ++failures;
                refusals += error.exitCode() == kExitUsage ? 1 : 0;
                messages.line(error.what());
            } catch (const std::exception& error) {
                ++failures;
                messages.line(error.what());
            }
            batch.fileDone(i, seconds);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t j = 1; j < jobs; ++j)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    batch.finish();
    if (failures > 0) {
        Messages("", false).line(std::to_string(failures.load()) + " of " + std::to_string(count) +
                                 " files failed");
        // Refused files only (outputs that exist, say) are the command
        // line's mistake, as they are for a single render.
        return refusals == failures ? kExitUsage : kExitFailure;
    }
    return 0;
}

} // namespace

int runRenderCommand(const RenderOptions& options)
{
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("halvorin-render %s\n", HALVORIN_VERSION);
        return 0;
    }
    TemporaryFiles::installSignalHandlers();
    const std::string pluginPath = options.pluginPath.empty() ? defaultPluginPath() : options.pluginPath;

    if (options.list) {
        PluginHost host(pluginPath);
        for (const ResolvedSetting& setting : resolveSettings(host, options))
            host.setParameter(setting.index, setting.value);
        printParameters(host);
        return 0;
    }
    if (!options.inputPaths.empty())
        return renderBatch(options, pluginPath);
    OnceARun once;
    ProgressBar bar(stderr, !options.quiet && ::isatty(STDERR_FILENO), ProgressBar::terminalColumns(STDERR_FILENO));
    const ProgressReport progress{[&](std::int64_t done, std::int64_t expected) { bar.update(done, expected); },
                                  [&](double secondsOfAudio) { bar.finish(secondsOfAudio); }};
    renderOne(options, pluginPath, options.inputPath, options.outputPath, Messages("", options.quiet), once,
              progress);
    return 0;
}

} // namespace halvorin::render
