#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace halvorin::render {

// Counts the samples of four-channel frames that an integer file cannot
// hold (magnitude above full scale, 1.0), per channel, and the peak.
class ClippingCounter {
public:
    void add(const float* interleaved, std::size_t frames);

    std::int64_t clipped(int channel) const { return counts[static_cast<std::size_t>(channel)]; }
    std::int64_t totalClipped() const;
    float peak() const { return largest; }

private:
    std::array<std::int64_t, 4> counts{};
    float largest = 0.0f;
};

// One line for stderr when samples clipped, else empty: how many, in which
// channels (named in the file's order), the peak in dBFS and what to do.
std::string clippingReport(const ClippingCounter& counter, const std::string& path,
                           const std::array<const char*, 4>& channelNames);

} // namespace halvorin::render
