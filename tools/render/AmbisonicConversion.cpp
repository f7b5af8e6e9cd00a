/*
 * Reorders and rescales first-order frames between two channel conventions, and turns a direction
 * into one such frame. The two converters are mirror images: each permutes X, Y and Z and scales
 * only W, through one shared helper. The direction encoder stands apart and builds on a sine and
 * cosine in degrees. Nothing here keeps state, so calls are independent of each other.
 */
#include "AmbisonicConversion.h"

#include <cmath>
#include <numbers>

namespace halvorin::render {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kInvSqrt2 = 0.7071067811865476;

float scaled(float value, double factor)
{
    return static_cast<float>(static_cast<double>(value) * factor);
}

// Sine and cosine of an angle in degrees, exact at whole multiples of 90.
struct SineCosine {
    double sine;
    double cosine;
};

SineCosine sineCosineDegrees(double degrees)
{
    // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 below.
    double reduced = std::fmod(degrees, 360.0);
    if (reduced < 0.0)
        reduced += 360.0;
    // Exact comparison works because fmod is exact; std::cos of a rounded pi/2 would leave a tiny
    // non-zero value.
    if (reduced == 0.0)
        return {0.0, 1.0};
    if (reduced == 90.0)
        return {1.0, 0.0};
    if (reduced == 180.0)
        return {0.0, -1.0};
    if (reduced == 270.0)
        return {-1.0, 0.0};
    const double radians = reduced * std::numbers::pi / 180.0;
    return {std::sin(radians), std::cos(radians)};
}

} // namespace

void fumaToAmbix(float* interleaved, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        float* frame = interleaved + 4 * i;
        // Read all four before writing, since the frame is overwritten in place.
        const float w = frame[0], x = frame[1], y = frame[2], z = frame[3];
        frame[0] = scaled(w, kSqrt2);
        frame[1] = y;
        frame[2] = z;
        frame[3] = x;
    }
}

void ambixToFuma(float* interleaved, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        float* frame = interleaved + 4 * i;
        const float w = frame[0], y = frame[1], z = frame[2], x = frame[3];
        frame[0] = scaled(w, kInvSqrt2);
        frame[1] = x;
        frame[2] = y;
        frame[3] = z;
    }
}

AmbixFrame encodePlaneWave(const Direction& direction)
{
    const SineCosine azimuth = sineCosineDegrees(direction.azimuthDegrees);
    const SineCosine elevation = sineCosineDegrees(direction.elevationDegrees);
    // Azimuth 90, elevation 0 gives {1, 1, 0, 0}.
    return {1.0f, static_cast<float>(azimuth.sine * elevation.cosine),
            static_cast<float>(elevation.sine), static_cast<float>(azimuth.cosine * elevation.cosine)};
}

} // namespace halvorin::render
