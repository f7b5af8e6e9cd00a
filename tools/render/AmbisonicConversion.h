#pragma once

#include "CommandLine.h"

#include <array>
#include <cstddef>

namespace halvorin::render {

// One first-order frame in AmbiX order: ACN 0..3 = W, Y, Z, X, SN3D. This is
// the plug-in's own channel order.
using AmbixFrame = std::array<float, 4>;

// FuMa first order stores W, X, Y, Z with W at -3 dB (W_FuMa = W_SN3D / sqrt 2);
// X, Y and Z are the same as in SN3D. Each conversion works in place on
// interleaved 4-channel frames. The W scaling is done in double precision and
// rounded once, so FuMa -> AmbiX -> FuMa gives W back unless that rounding
// intervenes.
void fumaToAmbix(float* interleaved, std::size_t frames);
void ambixToFuma(float* interleaved, std::size_t frames);

// A plane wave of unit amplitude from the direction: W = 1,
// Y = sin(az) cos(el), Z = sin(el), X = cos(az) cos(el). Whole multiples of
// 90 degrees give exact zeros and ones, so an impulse from the left has no X.
AmbixFrame encodePlaneWave(const Direction& direction);

} // namespace halvorin::render
