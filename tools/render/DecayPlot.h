#pragma once

#include "DecayAnalysis.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorin::render {

struct ChannelDecay {
    std::string name; // W, Y, Z or X
    // The channel's impulse response figures; a silent channel has no decay
    // curve and is drawn as a key entry only.
    ResponseFigures figures;
};

struct DecayPlotRequest {
    std::string pngPath;          // the file gnuplot writes (a temporary one)
    std::string title;
    double secondsPerPoint = 0.0; // time between two points of decayDb
    double durationSeconds = 0.0; // the x axis of the decay ends here
    std::vector<ChannelDecay> channels;
    std::string gnuplot = "gnuplot"; // program to run, looked up on PATH
};

// The legend text of one channel, also what the tool prints:
// "W  RT60 1.17 s, EDT 1.10 s, first arrival 24.35 ms".
std::string reverbTimeText(const ChannelDecay& channel);

// The table of T30 and EDT per octave band and channel that the tool
// prints, a line each, with a header line naming the bands.
std::vector<std::string> bandTableLines(const std::vector<ChannelDecay>& channels);

// Checks before a render that gnuplot runs and has its PNG terminal, so a
// long render is not wasted on a plot that cannot be drawn. Throws a failure
// saying why not.
void checkPlotter(const std::string& gnuplot = "gnuplot");

// Draws, as a PNG with gnuplot's cairo terminal, the decay curves in dB over
// seconds above the decay times per octave band (T30 solid, EDT dashed). The data and the script go into a private temporary folder; the
// file names reach gnuplot as arguments of `gnuplot -c`, never through a
// shell or inside the script text, so no name can be misread as a command.
// Throws a failure when gnuplot cannot be run or reports an error.
void drawDecayPlot(const DecayPlotRequest& request);

} // namespace halvorin::render
