#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace halvorin::render {

// A one-line progress bar, redrawn in place with a carriage return, never
// wider than the terminal (so it cannot wrap into a trail of lines), with the
// time left. It appears only once a render has taken about a second, so
// short renders draw no bar, and it redraws at most ten times a second. The
// caller enables it only when stderr is a terminal and --quiet is not given;
// then finish ends it with one line of seconds of audio, seconds taken and
// the speed against real time.
class ProgressBar {
public:
    using Clock = std::function<double()>; // seconds, from any origin

    // `columns` is the terminal's width.
    ProgressBar(std::FILE* stream, bool enabled, int columns, Clock clock = steadySeconds);

    // `counter`, when given, stands before the time left: "3 of 10 files".
    void update(std::int64_t framesDone, std::int64_t framesTotal, const std::string& counter = "");
    // Replaces the bar, if one was drawn, with the summary line.
    void finish(double secondsOfAudio);
    // Takes the bar off the line, if one is drawn, so that another line can
    // be written there; the next update draws it again.
    void erase();

    static double steadySeconds();
    // The width of the terminal on the descriptor, or 80 when it tells none.
    static int terminalColumns(int descriptor);

private:
    std::FILE* stream;
    bool enabled;
    int columns;
    Clock clock;
    double started;
    double lastDrawn = -1.0;
    bool drawn = false;
};

} // namespace halvorin::render
