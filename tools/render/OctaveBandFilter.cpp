#include "OctaveBandFilter.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace halvorin::render {
namespace {

using Complex = std::complex<double>;

// The analog angular frequency that the bilinear transform maps onto `hz`.
double prewarped(double hz, double rate)
{
    return 2.0 * rate * std::tan(std::numbers::pi * hz / rate);
}

Complex bilinear(Complex s, double rate)
{
    const Complex half = s / (2.0 * rate);
    return (1.0 + half) / (1.0 - half);
}

} // namespace

bool OctaveBandFilter::fitsRate(double centreHz, double rate)
{
    return centreHz * std::numbers::sqrt2 < 0.45 * rate;
}

OctaveBandFilter::OctaveBandFilter(double centreHz, double rate)
{
    const double low = prewarped(centreHz / std::numbers::sqrt2, rate);
    const double high = prewarped(centreHz * std::numbers::sqrt2, rate);
    const double centreSquared = low * high;
    const double width = high - low;

    // The third-order prototype's poles in the upper half plane and on the
    // axis: each becomes two band poles, s^2 - p B s + w0^2 = 0; of each
    // conjugate pair the section needs one.
    const Complex prototype[2] = {std::polar(1.0, 2.0 * std::numbers::pi / 3.0), Complex(-1.0, 0.0)};
    Complex bandPoles[3];
    {
        const Complex p = prototype[0] * width;
        const Complex root = std::sqrt(p * p - 4.0 * centreSquared);
        bandPoles[0] = (p + root) / 2.0;
        bandPoles[1] = (p - root) / 2.0;
        const Complex q = prototype[1] * width;
        bandPoles[2] = (q + std::sqrt(q * q - 4.0 * centreSquared)) / 2.0;
    }
    // Unity gain at the centre frequency, section by section.
    const Complex centre = std::polar(1.0, 2.0 * std::atan(std::sqrt(centreSquared) / (2.0 * rate)));
    for (int k = 0; k < 3; ++k) {
        const Complex z = bilinear(bandPoles[k], rate);
        Section& section = sections[static_cast<std::size_t>(k)];
        section.a1 = -2.0 * z.real();
        section.a2 = std::norm(z);
        const Complex inverse = 1.0 / centre;
        const Complex response = (1.0 - inverse * inverse) /
                                 (1.0 + section.a1 * inverse + section.a2 * inverse * inverse);
        section.gain = 1.0 / std::abs(response);
    }
}

std::vector<double> OctaveBandFilter::filter(const std::vector<float>& signal) const
{
    std::vector<double> band(signal.begin(), signal.end());
    for (const Section& s : sections) {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& sample : band) {
            const double x = sample;
            double y = s.gain * (x - x2) - s.a1 * y1 - s.a2 * y2;
            // Far below anything measured; subnormal values would only slow
            // the long silent end of a response.
            if (std::fabs(y) < 1e-200)
                y = 0.0;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            sample = y;
        }
    }
    return band;
}

} // namespace halvorin::render
