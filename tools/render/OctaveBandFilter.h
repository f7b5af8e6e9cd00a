#pragma once

#include <array>
#include <vector>

namespace halvorin::render {

// The octave bands of room acoustics from 125 Hz to 8 kHz, by their
// nominal centre frequencies.
inline constexpr std::array<double, 7> kOctaveBandCentresHz = {125, 250, 500, 1000, 2000, 4000, 8000};
inline constexpr int kOctaveBandCount = static_cast<int>(kOctaveBandCentresHz.size());

// An octave-band filter: the sixth-order Butterworth bandpass between the
// band's edges (centre / sqrt 2 and centre x sqrt 2), a third-order lowpass
// prototype carried over to the band and to the rate by the bilinear
// transform with both edges prewarped, so the edges lie at -3 dB and the
// neighbouring bands' centres near -20 dB. Three second-order sections, run
// in double precision.
class OctaveBandFilter {
public:
    OctaveBandFilter(double centreHz, double rate);

    // Whether the band lies below the rate's Nyquist frequency, with room for
    // the lowpass: a band that does not is not measured.
    static bool fitsRate(double centreHz, double rate);

    // The band's part of a signal that starts from silence.
    std::vector<double> filter(const std::vector<float>& signal) const;

private:
    // y = g (x - x'') - (a1 y' + a2 y''): zeros at DC and at Nyquist, and a
    // pair of the filter's poles.
    struct Section {
        double gain, a1, a2;
    };
    std::array<Section, 3> sections{};
};

} // namespace halvorin::render
