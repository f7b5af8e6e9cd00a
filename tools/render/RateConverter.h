#pragma once

#include <cstddef>
#include <vector>

struct soxr;

namespace halvorin::render {

// One direction of a sample-rate conversion of four interleaved channels, by
// libsoxr at its high-quality setting. The output lines up with the input
// sample for sample: output frame n is the input at the time n / outputRate,
// because libsoxr drops its filter's delay from the start of its output. It
// holds back the last few hundred frames until more input pushes them out;
// a render keeps feeding silence after the input, which does that.
class RateConverter {
public:
    // Throws a failure when libsoxr refuses the rates.
    RateConverter(double inputRate, double outputRate);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    static constexpr int kChannels = 4;

    // Converts `frames` interleaved frames and appends the frames that are
    // ready to `output`.
    void convert(const float* interleaved, std::size_t frames, std::vector<float>& output);

private:
    soxr* converter = nullptr;
    double ratio;
};

} // namespace halvorin::render
