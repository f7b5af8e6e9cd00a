#pragma once

#include "WeightingAxis.h"

namespace halvorin {

// Shapes a B-format frame (W', X, Y, Z) by direction: decodes it to the eight
// corners of a cube, weights each corner by one gain per axis and encodes the
// corners back. +X is front, +Y is left, +Z is up; all gains 1 is the identity.
class DirectionalWeighting {
public:
    // Sets the axis's two gains from a normalised value: 0.5 leaves both at 1,
    // moving towards one end fades the opposite side linearly down to 0.
    void setAxisGains(WeightingAxis axis, float value);
    void apply(float* frame) const;

    float frontGain = 1.0f;
    float backGain = 1.0f;
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    float upGain = 1.0f;
    float downGain = 1.0f;
};

} // namespace halvorin
