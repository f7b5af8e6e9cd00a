#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace halvorin::render {

// A one-line progress bar, redrawn in place with a carriage return. It
// appears only once a render has taken about a second, so short renders
// print nothing, and it redraws at most ten times a second. The caller
// enables it only when stderr is a terminal and --quiet is not given.
class ProgressBar {
public:
    using Clock = std::function<double()>; // seconds, from any origin

    ProgressBar(std::FILE* stream, bool enabled, Clock clock = steadySeconds);

    void update(std::int64_t framesDone, std::int64_t framesTotal);
    // Removes the bar, if one was drawn, so the next line starts clean.
    void finish();

    static double steadySeconds();

private:
    std::FILE* stream;
    bool enabled;
    Clock clock;
    double started;
    double lastDrawn = -1.0;
    bool drawn = false;
};

} // namespace halvorin::render
