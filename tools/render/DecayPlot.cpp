/*
 * Turns the measured decay of each channel into a PNG picture and into text lines. For the
 * picture, drawDecayPlot writes two data tables and a gnuplot script into a scratch folder, runs
 * gnuplot as a child process and checks that its output begins like a PNG. The tables and the
 * script share a column layout based on the channel's index, so both sides must change together.
 * An empty decay curve stands for a silent channel throughout. Failures are thrown, and the
 * scratch folder's destructor cleans up on that path too.
 */
#include "DecayPlot.h"

#include "TemporaryFiles.h"
#include "ToolError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; it passes the tool's own environment on to
// gnuplot.
extern char** environ;

namespace halvorin::render {
namespace {

constexpr std::size_t kMaxRows = 3000; // plenty for a curve 1200 pixels wide
// Matches the bottom of the script's dB axis; lower points are written as missing.
constexpr double kFloorDb = -100.0;

// Both panels pick by channel index modulo 4, so a channel keeps its colour between them and a
// fifth one gets the first colour again.
const char* const kChannelColours[] = {"#202020", "#d62728", "#2ca02c", "#1f77b4"};

// The format must take exactly one double. Text beyond 63 characters is cut off, not overrun.
std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A folder of its own for the data, the script and gnuplot's messages; gone
// again when the plot is drawn, fails or is interrupted.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/halvorin-render.XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            throw failure("cannot make a temporary folder for the plot: " +
                          std::string(std::strerror(errno)));
        folder = name.data();
        slots.push_back(TemporaryFiles::track(folder, true));
    }
    // The files go first because rmdir removes only an empty folder; unlinking one that was never
    // created does no harm. The slots are given up last, so the paths stay tracked until the
    // deletions have been tried.
    ~ScratchFolder()
    {
        for (const std::string& file : files)
            ::unlink(file.c_str());
        ::rmdir(folder.c_str());
        for (const int slot : slots)
            TemporaryFiles::untrack(slot);
    }
    // A copy's destructor would delete the folder while the original still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Only names and tracks the file; whoever writes to the path creates it. Tracking comes first,
    // so there is no moment when the file exists untracked.
    std::string file(const std::string& name)
    {
        files.push_back(folder + "/" + name);
        slots.push_back(TemporaryFiles::track(files.back(), false));
        return files.back();
    }

private:
    std::string folder;
    std::vector<std::string> files;
    std::vector<int> slots;
};

// One row per plotted point: the time, then one level per channel in request order. A silent
// channel still gets its column, which keeps the later channels' column numbers fixed.
void writeData(const std::string& path, const DecayPlotRequest& request)
{
    std::size_t points = 0;
    for (const ChannelDecay& channel : request.channels)
        points = std::max(points, channel.figures.decayDb.size());
    // Rounded up so the rows stay within kMaxRows: 7000 points give step 3 and 2334 rows, while
    // 3000 or fewer give step 1. Without any points the step is still 1 and the table is empty.
    const std::size_t step = std::max<std::size_t>(1, (points + kMaxRows - 1) / kMaxRows);

    std::ofstream data(path);
    for (std::size_t k = 0; k < points; k += step) {
        data << formatted("%.6f", static_cast<double>(k) * request.secondsPerPoint);
        for (const ChannelDecay& channel : request.channels) {
            const std::vector<double>& curve = channel.figures.decayDb;
            // Curves may differ in length, so a shorter one is missing past its end. The floor
            // test also catches the minus infinity of a curve with no energy left.
            const bool shown = k < curve.size() && curve[k] >= kFloorDb;
            data << ' ' << (shown ? formatted("%.3f", curve[k]) : std::string("?"));
        }
        data << '\n';
    }
    // A failed open or an earlier failed write leaves the stream in error as well, so this one
    // check covers the whole table.
    if (!data.flush())
        throw failure("cannot write the plot's data to " + path);
}

std::string secondsOrMissing(const std::optional<double>& seconds)
{
    return seconds ? formatted("%.4f", *seconds) : std::string("?");
}

// One row per band: its centre, then T30 and EDT of each channel.
void writeBandData(const std::string& path, const DecayPlotRequest& request)
{
    std::ofstream data(path);
    for (std::size_t b = 0; b < kOctaveBandCentresHz.size(); ++b) {
        data << formatted("%g", kOctaveBandCentresHz[b]);
        for (const ChannelDecay& channel : request.channels)
            data << ' ' << secondsOrMissing(channel.figures.bands[b].t30Seconds) << ' '
                 << secondsOrMissing(channel.figures.bands[b].edtSeconds);
        data << '\n';
    }
    if (!data.flush())
        throw failure("cannot write the plot's data to " + path);
}

bool hasCurve(const ChannelDecay& channel)
{
    return !channel.figures.decayDb.empty();
}

// ARG1 to ARG4 are the picture, the curve table, the band table and the title, in the order
// drawDecayPlot passes them. The script draws two panels in one multiplot, so settings of the
// upper one hold in the lower one until unset or replaced.
void writeScript(const std::string& path, const DecayPlotRequest& request)
{
    std::ofstream script(path);
    script << "set terminal pngcairo size 1200,1100 noenhanced font 'DejaVu Sans,13'\n"
              "set output ARG1\n"
              "set datafile missing '?'\n"
              "set multiplot title ARG4 font ',16'\n"
              // The decay curves, in the upper 55 %.
              "set origin 0, 0.42\n"
              "set size 1, 0.5\n"
              "set xlabel 'Time (s)'\n"
              "set ylabel 'Energy decay (dB)'\n"
              "set xrange [0:"
           << formatted("%.6f", std::max(request.durationSeconds, 1e-3))
           << "]\n"
              "set yrange [-100:3]\n"
              "set ytics 10\n"
              "set mxtics 5\n"
              "set grid xtics ytics lc rgb '#d8d8d8' lw 1\n"
              "set key top right box opaque spacing 1.3 width 1\n"
              "set arrow 1 from graph 0, first -60 to graph 1, first -60 nohead dt 2 lw 1.5 lc rgb '#888888'\n"
              "set label 1 '-60 dB' at graph 0.01, first -57.5 tc rgb '#666666'\n";
    // Column 1 is the time, so channel c reads column c + 2. The entries are joined into one plot
    // command, because a second command would start another panel.
    std::string plots;
    bool anyCurve = false;
    for (std::size_t c = 0; c < request.channels.size(); ++c) {
        const ChannelDecay& channel = request.channels[c];
        if (!plots.empty())
            plots += ", \\\n     ";
        // A silent channel has no curve, only its entry in the key saying so.
        plots += (hasCurve(channel) ? "ARG2 using 1:" + std::to_string(c + 2) : std::string("keyentry")) +
                 " with lines lw 2.5 lc rgb '" + kChannelColours[c % 4] + "' title '" +
                 reverbTimeText(channel) + "'";
        anyCurve = anyCurve || hasCurve(channel);
    }
    // A label appears only when something is plotted, so a white line at 2 serves as the invisible
    // plot that carries the message.
    if (!anyCurve)
        script << "set label 2 'all channels silent' at graph 0.5, graph 0.5 center\n"
                  "plot 2 notitle lc rgb '#ffffff'\n";
    else
        script << "plot " << plots << '\n';

    // The decay times per octave band, below.
    script << "unset arrow 1\n"
              "unset label 1\n"
              "unset label 2\n"
              "set origin 0, 0\n"
              "set size 1, 0.42\n"
              "set logscale x 2\n"
              "set xrange [100:10000]\n"
              "set xtics ('125' 125, '250' 250, '500' 500, '1k' 1000, '2k' 2000, '4k' 4000, '8k' 8000)\n"
              "set mxtics default\n"
              "set xlabel 'Octave band (Hz)'\n"
              "set ylabel 'Decay time (s)'\n"
              "set yrange [0:*]\n"
              "set ytics autofreq\n"
              "set key top right box opaque spacing 1.2 width 1 maxrows 4\n";
    // Each channel fills two columns after the band centre: channel 0 has T30 in 2 and EDT in 3,
    // channel 1 has 4 and 5. T30 is drawn solid, EDT dashed in the same colour.
    std::string bandPlots;
    for (std::size_t c = 0; c < request.channels.size(); ++c) {
        const ChannelDecay& channel = request.channels[c];
        // The skipped channel's columns remain in the table, so the numbers still come from c and
        // not from a count of drawn channels.
        if (!hasCurve(channel))
            continue;
        const std::string colour = kChannelColours[c % 4];
        if (!bandPlots.empty())
            bandPlots += ", \\\n     ";
        bandPlots += "ARG3 using 1:" + std::to_string(2 + 2 * c) + " with linespoints lw 2.5 pt 7 lc rgb '" +
                     colour + "' title '" + channel.name + " T30', \\\n     ARG3 using 1:" +
                     std::to_string(3 + 2 * c) + " with linespoints lw 1.5 dt 2 pt 6 lc rgb '" + colour +
                     "' title '" + channel.name + " EDT'";
    }
    if (bandPlots.empty())
        script << "set yrange [0:1]\n"
                  "set label 3 'no decay to measure' at graph 0.5, graph 0.5 center\n"
                  "plot 2 notitle lc rgb '#ffffff'\n";
    else
        script << "plot " << bandPlots << '\n';
    script << "unset multiplot\n"
              "unset output\n";
    if (!script.flush())
        throw failure("cannot write the plot's script to " + path);
}

// Returns the last line that holds more than spaces and carets, since the reason follows the
// quoted script line. A log that is absent or has no such line gives "no message".
std::string firstLineOf(const std::string& path)
{
    std::ifstream log(path);
    std::string line, last;
    while (std::getline(log, line)) {
        // gnuplot quotes the failing script line first, then says what is wrong.
        if (line.find_first_not_of(" ^") != std::string::npos)
            last = line;
    }
    return last.empty() ? "no message" : last;
}

// A file that is missing or shorter than the 8-byte signature fails the read and counts as no PNG.
bool looksLikePng(const std::string& path)
{
    std::ifstream png(path, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    return png && std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// Runs gnuplot with the arguments, its messages into the log; a failure
// naming the reason when it cannot be started or ends with an error.
void runGnuplot(const std::string& gnuplot, const std::vector<std::string>& gnuplotArguments,
                const std::string& logPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must outlive the spawn.
    std::vector<std::string> arguments = {gnuplot};
    arguments.insert(arguments.end(), gnuplotArguments.begin(), gnuplotArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // The error comes back as the return value, not in errno. The name is looked up along PATH
    // unless it contains a slash.
    const int spawnError =
        ::posix_spawnp(&child, gnuplot.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
        throw failure("cannot run " + gnuplot + " to draw the plot: " +
                      std::strerror(spawnError) + " (Debian package gnuplot-nox)");
    int status = 0;
    // A signal may interrupt the wait while gnuplot still runs; waiting again also keeps the child
    // from staying behind as a zombie.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw failure("lost track of " + gnuplot + ": " + std::strerror(errno));
    }
    // A child ended by a signal has no exit status, so it counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw failure(gnuplot + " could not draw the plot: " + firstLineOf(logPath));
}

} // namespace

// Serves as the curve's entry in the plot's key. The RT60 shown is the T30 figure, already
// extended to a 60 dB fall: a fitted slope of -30 dB per second reads "2.00 s". An EDT or arrival
// that was not found is left out.
std::string reverbTimeText(const ChannelDecay& channel)
{
    const ResponseFigures& figures = channel.figures;
    if (figures.decayDb.empty())
        return channel.name + "  silent";
    std::string text = channel.name + "  RT60 ";
    text += figures.broadband.t30Seconds ? formatted("%.2f s", *figures.broadband.t30Seconds)
                                         : std::string("not measurable (too little decay within the render)");
    if (figures.broadband.edtSeconds)
        text += ", EDT " + formatted("%.2f s", *figures.broadband.edtSeconds);
    if (figures.arrivalSeconds)
        text += ", first arrival " + formatted("%.2f ms", *figures.arrivalSeconds * 1000.0);
    return text;
}

// A header, then the T30 rows of all channels, then their EDT rows; two channels make five lines.
// A silent channel has one line in each group.
std::vector<std::string> bandTableLines(const std::vector<ChannelDecay>& channels)
{
    std::string header = "octave band     ";
    // Each column is six characters wide, "   500" or "    1k", as are the values and dashes
    // below.
    for (const double centre : kOctaveBandCentresHz)
        header += centre < 1000.0 ? formatted("%6.0f", centre) : formatted("%5.0fk", centre / 1000.0);
    std::vector<std::string> lines = {header + " Hz"};
    for (const bool early : {false, true}) {
        for (const ChannelDecay& channel : channels) {
            std::string line = channel.name + (early ? "  EDT (s)" : "  T30 (s)");
            // The same width as the header's first part, so the columns line up. The suffix takes
            // nine characters, so names up to seven fit; a longer one has the end of its label
            // cut.
            line.resize(16, ' ');
            if (channel.figures.decayDb.empty()) {
                lines.push_back(line + "  silent");
                continue;
            }
            for (const DecayTimes& band : channel.figures.bands) {
                const std::optional<double>& seconds = early ? band.edtSeconds : band.t30Seconds;
                line += seconds ? formatted("%6.2f", *seconds) : std::string("     -");
            }
            lines.push_back(line);
        }
    }
    return lines;
}

// Sets the PNG terminal without drawing anything, so a gnuplot that cannot be started or lacks
// that terminal throws here, with the same messages as a real plot.
void checkPlotter(const std::string& gnuplot)
{
    ScratchFolder scratch;
    const std::string logPath = scratch.file("gnuplot.log");
    runGnuplot(gnuplot, {"-e", "set terminal pngcairo"}, logPath);
}

// The tables and script must be complete before gnuplot starts, as it reads them by path. The
// scratch folder lives until the function ends, so the log can still be quoted in an error.
void drawDecayPlot(const DecayPlotRequest& request)
{
    ScratchFolder scratch;
    const std::string dataPath = scratch.file("decay.dat");
    const std::string bandPath = scratch.file("bands.dat");
    const std::string scriptPath = scratch.file("decay.gp");
    const std::string logPath = scratch.file("gnuplot.log");
    writeData(dataPath, request);
    writeBandData(bandPath, request);
    writeScript(scriptPath, request);

    runGnuplot(request.gnuplot, {"-c", scriptPath, request.pngPath, dataPath, bandPath, request.title},
               logPath);
    // Checked in addition to the exit status, which alone does not show that a picture was
    // written.
    if (!looksLikePng(request.pngPath))
        throw failure(request.gnuplot + " wrote no PNG picture: " + firstLineOf(logPath));
}

} // namespace halvorin::render
