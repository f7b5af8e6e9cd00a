#pragma once

#include "DecayAnalysis.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorin::render {

struct ChannelDecay {
    std::string name;             // W, Y, Z or X
    std::vector<double> decayDb;  // energyDecayCurve; empty for a silent channel (drawn as a
                                  // key entry only)
    std::optional<ReverbTime> reverbTime;
};

struct DecayPlotRequest {
    std::string pngPath;          // the file gnuplot writes (a temporary one)
    std::string title;
    double secondsPerPoint = 0.0; // time between two points of decayDb
    double durationSeconds = 0.0; // the x axis ends here
    std::vector<ChannelDecay> channels;
    std::string gnuplot = "gnuplot"; // program to run, looked up on PATH
};

// The legend text of one channel, also what the tool prints: "W  RT60 1.17 s".
std::string reverbTimeText(const ChannelDecay& channel);

// Checks before a render that gnuplot runs and has its PNG terminal, so a
// long render is not wasted on a plot that cannot be drawn. Throws a failure
// saying why not.
void checkPlotter(const std::string& gnuplot = "gnuplot");

// Draws the decay curves, in dB over seconds, as a PNG with gnuplot's cairo
// terminal. The data and the script go into a private temporary folder; the
// file names reach gnuplot as arguments of `gnuplot -c`, never through a
// shell or inside the script text, so no name can be misread as a command.
// Throws a failure when gnuplot cannot be run or reports an error.
void drawDecayPlot(const DecayPlotRequest& request);

} // namespace halvorin::render
