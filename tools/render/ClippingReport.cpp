/*
 * Tallies samples that exceed full scale or are not numbers, and words the tallies as warnings.
 * The counter is fed block by block and accumulates over calls, so the report belongs after the
 * last block. Feeding it also changes the audio, because NaNs are replaced in the buffer; it must
 * therefore see a block before that block is written.
 */
#include "ClippingReport.h"

#include <cmath>
#include <cstdio>

namespace halvorin::render {

void ClippingCounter::add(float* interleaved, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
            float& sample = interleaved[4 * i + c];
            if (std::isnan(sample)) {
                ++nans;
                sample = 0.0f;
                // Leaves a NaN out of both the clip count and the peak.
                continue;
            }
            const float magnitude = std::fabs(sample);
            // Strictly above: a sample of exactly 1.0 or -1.0 does not count as clipped.
            if (magnitude > 1.0f)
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

namespace {

// Called only with at least one clipped sample, so the peak is above 1 and its logarithm positive.
std::string clippedLine(const ClippingCounter& counter, const std::string& path,
                        const std::array<const char*, 4>& channelNames)
{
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
    // A peak of 2.0 prints as +6.0 dBFS.
    std::snprintf(peak, sizeof peak, "%+.1f dBFS", 20.0 * std::log10(static_cast<double>(counter.peak())));
    return "warning: " + std::to_string(counter.totalClipped()) +
           (counter.totalClipped() == 1 ? " sample" : " samples") + " clipped in " + path + " (" +
           channels + "), peak " + peak +
           ": write float (--format float, not FLAC) or lower Wet level or Dry level";
}

} // namespace

std::vector<std::string> clippingReport(const ClippingCounter& counter, const std::string& path,
                                        const std::array<const char*, 4>& channelNames)
{
    std::vector<std::string> lines;
    if (counter.totalClipped() > 0)
        lines.push_back(clippedLine(counter, path, channelNames));
    // Independent of the line above: a render can earn both warnings.
    if (counter.notNumbers() > 0)
        lines.push_back("warning: " + std::to_string(counter.notNumbers()) +
                        (counter.notNumbers() == 1 ? " sample was" : " samples were") +
                        " not a number (NaN), which an integer file cannot hold: written to " + path +
                        " as 0");
    return lines;
}

} // namespace halvorin::render
