/*
 * Keeps one status line on a stream, rewriting it in place, and ends it with a summary. Calls to
 * update are throttled against the supplied clock, and the drawn flag links the methods: update
 * sets it, while erase and finish clear it once the bar is off the line. Nothing here takes a
 * lock, so callers on several threads must serialise their calls.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <sys/ioctl.h>

namespace halvorin::render {
namespace {

constexpr double kDelaySeconds = 1.0;
constexpr double kRedrawSeconds = 0.1;
constexpr int kMaxBarWidth = 40;
constexpr int kMinBarWidth = 5;

std::string timeText(double seconds)
{
    // Rounding comes before the split into fields, so 59.6 gives 1:00 and not 0:60; 3725 gives
    // 1:02:05.
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

} // namespace

// The initialiser of started calls the clock member, so clock must stay declared before started in
// the class.
ProgressBar::ProgressBar(std::FILE* output, bool on, int terminalWidth, Clock timeSource)
    : stream(output), enabled(on), columns(terminalWidth), clock(std::move(timeSource)),
      started(clock())
{
}

double ProgressBar::steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int ProgressBar::terminalColumns(int descriptor)
{
    winsize size{};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void ProgressBar::update(std::int64_t framesDone, std::int64_t framesTotal, const std::string& counter)
{
    if (!enabled || framesTotal <= 0)
        return;
    const double now = clock();
    // Once erase has cleared drawn, the next update redraws at once instead of waiting out the
    // interval.
    if (now - started < kDelaySeconds || (drawn && now - lastDrawn < kRedrawSeconds))
        return;
    const double fraction =
        std::min(1.0, static_cast<double>(framesDone) / static_cast<double>(framesTotal));
    const double elapsed = now - started;
    // Assumes a steady pace: 10 s spent at 25 % gives 10 * 0.75 / 0.25, shown as 0:30 left.
    std::string left = fraction > 0.0 ? timeText(elapsed * (1.0 - fraction) / fraction) + " left" : "";
    if (!counter.empty())
        left = counter + (left.empty() ? "" : ", " + left);
    char tail[96];
    std::snprintf(tail, sizeof tail, "] %3d%% %s", static_cast<int>(fraction * 100.0), left.c_str());
    const std::string head = "halvorin-render: [";
    // One column stays free: a line that fills the last column makes some
    // terminals move to the next line.
    const int room = columns - 1 - static_cast<int>(head.size() + std::string(tail).size());
    // On 50 columns a 16-character tail leaves 49 - 18 - 16 = 15 cells, of which 25 % fills 3.
    const int width = std::min(kMaxBarWidth, room);
    std::string line;
    if (width >= kMinBarWidth) {
        const int filled = static_cast<int>(fraction * width);
        line = head + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(width - filled), '.') + tail;
    } else {
        line = std::string(tail + 2); // too narrow for a bar: the figures alone
        line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::max(0, columns - 1))));
    }
    // Clearing to the end of the line removes what a longer previous line left behind.
    std::fprintf(stream, "\r%s\033[K", line.c_str());
    std::fflush(stream);
    drawn = true;
    lastDrawn = now;
}

void ProgressBar::erase()
{
    if (!drawn)
        return;
    std::fprintf(stream, "\r\033[K");
    std::fflush(stream);
    drawn = false;
}

void ProgressBar::finish(double secondsOfAudio)
{
    if (!enabled)
        return;
    const double taken = clock() - started;
    // Stays empty when no time has passed, which avoids dividing by zero.
    char speed[32] = "";
    if (taken > 0.0)
        std::snprintf(speed, sizeof speed, ", %.1fx real time", secondsOfAudio / taken);
    std::fprintf(stream, "%shalvorin-render: %.1f s of audio in %.1f s%s\n", drawn ? "\r\033[K" : "",
                 secondsOfAudio, taken, speed);
    std::fflush(stream);
    drawn = false;
}

} // namespace halvorin::render
