#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace halvorin::render {

// Counts the samples of four-channel frames that an integer file cannot
// hold: those louder than full scale (1.0), per channel, with the peak, and
// those that are not a number.
class ClippingCounter {
public:
    // A NaN is set to 0 here, and counted apart: libsndfile would store it
    // as negative full scale, or fail on a FLAC file without saying why.
    void add(float* interleaved, std::size_t frames);

    std::int64_t clipped(int channel) const { return counts[static_cast<std::size_t>(channel)]; }
    std::int64_t totalClipped() const;
    std::int64_t notNumbers() const { return nans; }
    float peak() const { return largest; }

private:
    std::array<std::int64_t, 4> counts{};
    std::int64_t nans = 0;
    float largest = 0.0f;
};

// Lines for stderr, none when all was well: how many samples clipped, in
// which channels (named in the file's order), the peak in dBFS and what to
// do; how many were not a number and written as silence.
std::vector<std::string> clippingReport(const ClippingCounter& counter, const std::string& path,
                                        const std::array<const char*, 4>& channelNames);

} // namespace halvorin::render
