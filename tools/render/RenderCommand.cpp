#include "RenderCommand.h"

#include "AmbisonicConversion.h"
#include "AtomicOutputFile.h"
#include "DecayAnalysis.h"
#include "DecayPlot.h"
#include "PathNames.h"
#include "PluginHost.h"
#include "PluginLocation.h"
#include "ProgressBar.h"
#include "SoundFiles.h"
#include "TemporaryFiles.h"
#include "ToolError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorin::render {
namespace {

constexpr int kTunedRate = 44100;
const char* const kChannelNames[4] = {"W", "Y", "Z", "X"};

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

void refuseOverlaps(const RenderOptions& options)
{
    if (!options.inputPath.empty() && !options.outputPath.empty() &&
        sameFile(options.inputPath, options.outputPath))
        throw usageError("the output " + options.outputPath +
                         " is the input file; the input is never overwritten");
    if (!options.inputPath.empty() && !options.plotPath.empty() &&
        sameFile(options.inputPath, options.plotPath))
        throw usageError("the plot " + options.plotPath +
                         " is the input file; the input is never overwritten");
    if (!options.outputPath.empty() && !options.plotPath.empty() &&
        sameFile(options.outputPath, options.plotPath))
        throw usageError("the plot and the output are the same file " + options.plotPath);
}

std::string channelCountText(int channels)
{
    return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

struct ResolvedSetting {
    int index;
    float value;
};

std::vector<ResolvedSetting> resolveSettings(const PluginHost& host, const RenderOptions& options)
{
    std::vector<ResolvedSetting> resolved;
    for (const ParameterSetting& setting : options.settings) {
        const auto index = host.findParameter(setting.parameter);
        if (!index)
            throw usageError("the plug-in has no parameter '" + setting.parameter +
                             "' (--list shows their names and indices)");
        resolved.push_back({*index, setting.value});
    }
    return resolved;
}

void printParameters(const PluginHost& host)
{
    struct Row {
        std::string index, name, label, value, display;
    };
    std::vector<Row> rows = {{"index", "name", "label", "value", "display"}};
    for (int i = 0; i < host.parameterCount(); ++i) {
        char value[32];
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(host.parameter(i)));
        rows.push_back({std::to_string(i), host.parameterName(i), host.parameterLabel(i), value,
                        host.parameterDisplay(i)});
    }
    std::size_t widths[4] = {};
    for (const Row& row : rows) {
        widths[0] = std::max(widths[0], row.index.size());
        widths[1] = std::max(widths[1], row.name.size());
        widths[2] = std::max(widths[2], row.label.size());
        widths[3] = std::max(widths[3], row.value.size());
    }
    for (const Row& row : rows)
        std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(widths[0]), row.index.c_str(),
                    static_cast<int>(widths[1]), row.name.c_str(), static_cast<int>(widths[2]),
                    row.label.c_str(), static_cast<int>(widths[3]), row.value.c_str(),
                    row.display.c_str());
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

// The --set values as NAME=VALUE in the plug-in's own names, broken into lines short
// enough for the plot's title.
std::string settingsDescription(const PluginHost& host, const std::vector<ResolvedSetting>& settings)
{
    std::string text, line;
    for (const ResolvedSetting& setting : settings) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(setting.value));
        std::string item = host.parameterName(setting.index);
        item.append("=").append(value);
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
// followed by silence; filled into the four AmbiX input channels a block at a
// time.
class Source {
public:
    Source(const RenderOptions& options, InputFile* file, bool fumaInput)
        : input(file), mono(options.mono), fuma(fumaInput),
          impulseFrame(options.impulseDirection ? encodePlaneWave(*options.impulseDirection)
                                                : AmbixFrame{1.0f, 0.0f, 0.0f, 0.0f}),
          fileChannels(file ? static_cast<std::size_t>(file->channels()) : 4)
    {
    }

    std::int64_t frames() const { return input ? std::max<std::int64_t>(0, input->frames()) : 1; }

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
            std::copy(fileBlock.begin(), fileBlock.begin() + static_cast<std::ptrdiff_t>(got), channels[0]);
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
    std::size_t fileChannels;
    std::vector<float> fileBlock;
    bool ended = false;
};

void reportDecay(const EnergyHistogram& energy, double rate, const std::string& title,
                 const std::string& settings, AtomicOutputFile* plotFile, double durationSeconds)
{
    DecayPlotRequest request;
    request.title = title + "\n" + settings;
    request.secondsPerPoint = static_cast<double>(energy.framesPerBin()) / rate;
    request.durationSeconds = durationSeconds;
    for (int c = 0; c < 4; ++c) {
        ChannelDecay channel;
        channel.name = kChannelNames[c];
        channel.decayDb = energyDecayCurve(energy.channelBins(c));
        channel.reverbTime = estimateReverbTime(channel.decayDb, request.secondsPerPoint);
        request.channels.push_back(std::move(channel));
    }
    std::string oneLine = settings;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    std::printf("%s, %s:\n", title.c_str(), oneLine.c_str());
    for (const ChannelDecay& channel : request.channels)
        std::printf("  %s\n", reverbTimeText(channel).c_str());
    std::fflush(stdout);
    if (plotFile != nullptr) {
        request.pngPath = plotFile->temporaryPath();
        drawDecayPlot(request);
    }
}

} // namespace

int runRenderCommand(const RenderOptions& options)
{
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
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

    // Mistakes on the command line first, before any file is touched.
    if (!options.outputPath.empty())
        chooseOutputFormat(options.outputPath, options.encoding, false);
    refuseOverlaps(options);

    std::unique_ptr<InputFile> input;
    bool fumaIn = false;
    if (!options.impulse) {
        input = std::make_unique<InputFile>(options.inputPath);
        const int channels = input->channels();
        if (options.mono && channels != 1)
            throw failure(options.inputPath + " has " + channelCountText(channels) +
                          "; --mono expects 1");
        if (!options.mono && channels != 4)
            throw failure(options.inputPath + " has " + channelCountText(channels) +
                          "; 4 are expected (first-order AmbiX: W, Y, Z, X)" +
                          (channels == 1 ? ", or give --mono for a 1-channel source" : ""));
        fumaIn = !options.mono && (options.fuma || input->hasBFormatFlag());
    }
    const OutputFormat outputFormat =
        options.outputPath.empty() ? OutputFormat{}
                                   : chooseOutputFormat(options.outputPath, options.encoding, fumaIn);
    const int rate = input ? input->sampleRate() : kTunedRate; // an impulse is rendered at the rate the reverb is tuned for

    PluginHost host(pluginPath);
    const std::vector<ResolvedSetting> settings = resolveSettings(host, options);

    if (!options.quiet && fumaIn)
        std::fprintf(stderr,
                     "halvorin-render: %s is FuMa B-format (W, X, Y, Z; W at -3 dB)%s: converting it "
                     "to AmbiX on the way in and back to FuMa on the way out\n",
                     options.inputPath.c_str(), options.fuma ? "" : " by its header");
    else if (!options.quiet && outputFormat.fuma)
        std::fprintf(stderr, "halvorin-render: writing %s as FuMa B-format (W, X, Y, Z; W at -3 dB)\n",
                     options.outputPath.c_str());
    if (rate != kTunedRate)
        std::fprintf(stderr,
                     "halvorin-render: warning: %s is at %d Hz; the reverb is tuned for 44100 Hz, so "
                     "its delays and decay times scale by %.3f\n",
                     options.inputPath.c_str(), rate, static_cast<double>(kTunedRate) / rate);

    std::unique_ptr<AtomicOutputFile> audioFile;
    std::unique_ptr<OutputFile> writer;
    if (!options.outputPath.empty()) {
        audioFile = std::make_unique<AtomicOutputFile>(options.outputPath);
        writer = std::make_unique<OutputFile>(*audioFile, outputFormat, rate);
    }
    std::unique_ptr<AtomicOutputFile> plotFile;
    if (!options.plotPath.empty())
        plotFile = std::make_unique<AtomicOutputFile>(options.plotPath);

    // The calls a host makes before it plays: open (done by PluginHost), the
    // sample rate, the block size, resume; then the user's settings.
    host.setSampleRate(static_cast<float>(rate));
    host.setBlockSize(options.blockSize);
    host.resume();
    for (const ResolvedSetting& setting : settings)
        host.setParameter(setting.index, setting.value);

    Source source(options, input.get(), fumaIn);
    const std::int64_t tailFrames = std::llround(options.tailSeconds * rate);
    const std::int64_t totalFrames = source.frames() + tailFrames;
    const std::size_t block = static_cast<std::size_t>(options.blockSize);

    std::vector<float> inputBlocks(4 * block), outputBlocks(4 * block), interleaved(4 * block);
    float* inputs[4];
    float* outputs[4];
    for (std::size_t c = 0; c < 4; ++c) {
        inputs[c] = inputBlocks.data() + c * block;
        outputs[c] = outputBlocks.data() + c * block;
    }
    const bool analyse = options.impulse || !options.plotPath.empty();
    EnergyHistogram energy(4, static_cast<std::size_t>(std::max(1, rate / 1000)));
    ProgressBar progress(stderr, !options.quiet && ::isatty(STDERR_FILENO));

    for (std::int64_t done = 0; done < totalFrames;) {
        const std::size_t frames = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(block), totalFrames - done));
        source.fill(inputs, frames, done);
        host.processReplacing(inputs, outputs, static_cast<int>(frames));
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                interleaved[4 * i + c] = outputs[c][i];
        if (analyse)
            energy.add(interleaved.data(), frames);
        if (writer) {
            if (outputFormat.fuma)
                ambixToFuma(interleaved.data(), frames);
            writer->write(interleaved.data(), frames);
        }
        done += static_cast<std::int64_t>(frames);
        progress.update(done, totalFrames);
    }
    progress.finish();
    host.suspend();
    if (writer)
        writer->close();

    if (analyse) {
        const std::string title =
            options.impulse
                ? "Impulse response of Halvorin 2 (" + impulseDescription(options) + ", " +
                      std::to_string(rate) + " Hz)"
                : "Energy decay of " + baseNameOf(options.inputPath) + " through Halvorin 2 (" +
                      std::to_string(rate) + " Hz)";
        reportDecay(energy, rate, title, settingsDescription(host, settings), plotFile.get(),
                    static_cast<double>(totalFrames) / rate);
    }

    if (audioFile)
        audioFile->commit();
    if (plotFile)
        plotFile->commit();
    return 0;
}

} // namespace halvorin::render
