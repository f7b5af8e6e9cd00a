/*
 * Checks the first-order Ambisonic conversions: FuMa to ambiX and back, both in place on
 * interleaved frames, and the encoding of a plane wave from a direction in degrees. Results are
 * compared exactly, so a conversion that rounds differently from the expected float fails.
 */
#include "AmbisonicConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace halvorin::render {
namespace {

TEST(FumaConversion, ReordersAndScalesWInBothDirections)
{
    // FuMa W, X, Y, Z with W at -3 dB; two frames.
    float frames[8] = {0.5f, 0.1f, 0.2f, 0.3f, -0.25f, -0.4f, 0.6f, -0.7f};
    fumaToAmbix(frames, 2);
    const float expectedAmbix[8] = {static_cast<float>(0.5 * 1.4142135623730951), 0.2f, 0.3f, 0.1f,
                                    static_cast<float>(-0.25 * 1.4142135623730951), 0.6f, -0.7f, -0.4f};
    EXPECT_EQ(std::memcmp(frames, expectedAmbix, sizeof frames), 0);

    ambixToFuma(frames, 2);
    // The way back starts from a W already rounded to float, so its expectation is derived from
    // expectedAmbix and not written as 0.5. X, Y and Z are only moved and return bit for bit.
    const float expectedFuma[8] = {
        static_cast<float>(static_cast<double>(expectedAmbix[0]) * 0.7071067811865476), 0.1f, 0.2f, 0.3f,
        static_cast<float>(static_cast<double>(expectedAmbix[4]) * 0.7071067811865476), -0.4f, 0.6f, -0.7f};
    EXPECT_EQ(std::memcmp(frames, expectedFuma, sizeof frames), 0);
}

TEST(FumaConversion, AFumaWOfOneOverRootTwoBecomesAnSn3dWOfOne)
{
    // The nearest float is slightly below 0.70710678. Times the root of two it gives about
    // 0.99999998, which rounds to 1 and not to the next float down, about 0.99999994.
    float frame[4] = {static_cast<float>(0.7071067811865476), 0.0f, 0.0f, 0.0f};
    fumaToAmbix(frame, 1);
    EXPECT_EQ(frame[0], 1.0f);
}

struct PlaneWave {
    Direction direction;
    AmbixFrame expected; // W, Y, Z, X
};

void PrintTo(const PlaneWave& c, std::ostream* os)
{
    *os << c.direction.azimuthDegrees << ',' << c.direction.elevationDegrees;
}

class PlaneWaveEncoding : public testing::TestWithParam<PlaneWave> {};

TEST_P(PlaneWaveEncoding, GivesTheSn3dFirstOrderGains)
{
    const AmbixFrame frame = encodePlaneWave(GetParam().direction);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(frame[static_cast<std::size_t>(c)], GetParam().expected[static_cast<std::size_t>(c)])
            << "channel " << c;
}

const double kDeg = 3.14159265358979323846 / 180.0;

// An azimuth of 450 wraps to 90. At an elevation of -90 the azimuth no longer matters: 123 must
// still leave Y and X at zero.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaneWaveEncoding,
    testing::Values(
        // Whole quarter turns are exact: no stray 6e-17 in a channel that must be silent.
        PlaneWave{{0, 0}, {1, 0, 0, 1}}, PlaneWave{{90, 0}, {1, 1, 0, 0}},
        PlaneWave{{180, 0}, {1, 0, 0, -1}}, PlaneWave{{-90, 0}, {1, -1, 0, 0}},
        PlaneWave{{450, 0}, {1, 1, 0, 0}}, PlaneWave{{0, 90}, {1, 0, 1, 0}},
        PlaneWave{{123, -90}, {1, 0, -1, 0}},
        PlaneWave{{45, 30},
                  {1, static_cast<float>(std::sin(45 * kDeg) * std::cos(30 * kDeg)),
                   static_cast<float>(std::sin(30 * kDeg)),
                   static_cast<float>(std::cos(45 * kDeg) * std::cos(30 * kDeg))}}));

} // namespace
} // namespace halvorin::render
