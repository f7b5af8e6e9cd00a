#include "ProgressBar.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace halvorin::render {
namespace {

constexpr double kDelaySeconds = 1.0;
constexpr double kRedrawSeconds = 0.1;
constexpr int kWidth = 40;

} // namespace

ProgressBar::ProgressBar(std::FILE* output, bool on, Clock timeSource)
    : stream(output), enabled(on), clock(std::move(timeSource)), started(clock())
{
}

double ProgressBar::steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ProgressBar::update(std::int64_t framesDone, std::int64_t framesTotal)
{
    if (!enabled || framesTotal <= 0)
        return;
    const double now = clock();
    if (now - started < kDelaySeconds || (drawn && now - lastDrawn < kRedrawSeconds))
        return;
    const double fraction =
        std::min(1.0, static_cast<double>(framesDone) / static_cast<double>(framesTotal));
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(stream, "\rhalvorin-render: [%s] %3d%%", bar.c_str(),
                 static_cast<int>(fraction * 100.0));
    std::fflush(stream);
    drawn = true;
    lastDrawn = now;
}

void ProgressBar::finish()
{
    if (!drawn)
        return;
    std::fprintf(stream, "\r%*s\r", kWidth + 24, "");
    std::fflush(stream);
    drawn = false;
}

} // namespace halvorin::render
