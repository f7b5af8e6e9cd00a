#include "ClippingReport.h"

#include <cmath>
#include <cstdio>

namespace halvorin::render {

void ClippingCounter::add(const float* interleaved, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
            const float magnitude = std::fabs(interleaved[4 * i + c]);
            // NaN compares false and counts, as an integer file cannot hold it either.
            if (!(magnitude <= 1.0f))
                ++counts[c];
            if (magnitude > largest)
                largest = magnitude;
        }
    }
}

std::int64_t ClippingCounter::totalClipped() const
{
    return counts[0] + counts[1] + counts[2] + counts[3];
}

std::string clippingReport(const ClippingCounter& counter, const std::string& path,
                           const std::array<const char*, 4>& channelNames)
{
    if (counter.totalClipped() == 0)
        return "";
    std::string channels;
    for (int c = 0; c < 4; ++c) {
        if (counter.clipped(c) == 0)
            continue;
        channels.append(channels.empty() ? "" : ", ")
            .append(channelNames[static_cast<std::size_t>(c)])
            .append(" ")
            .append(std::to_string(counter.clipped(c)));
    }
    char peak[32];
    std::snprintf(peak, sizeof peak, "%+.1f dBFS", 20.0 * std::log10(static_cast<double>(counter.peak())));
    return "warning: " + std::to_string(counter.totalClipped()) + " samples clipped in " + path + " (" +
           channels + "), peak " + peak +
           ": write float (--format float, not FLAC) or lower Wet level or Dry level";
}

} // namespace halvorin::render
