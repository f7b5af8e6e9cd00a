/*
 * Turns axis values into pairs of side gains, then reweights a four-sample frame in place with
 * them. No signal state is kept between frames, so new gains apply from the next call.
 */
#include "DirectionalWeighting.h"

namespace halvorin {

void DirectionalWeighting::setAxisGains(WeightingAxis axis, float value)
{
    float* upper = &frontGain;
    float* lower = &backGain;
    switch (axis) {
    case WeightingAxis::FrontBack: upper = &frontGain; lower = &backGain; break;
    case WeightingAxis::LeftRight: upper = &rightGain; lower = &leftGain; break; // right is -Y
    case WeightingAxis::DownUp: upper = &upGain; lower = &downGain; break;
    }
    // At 0.75, a is 0.25 and lower falls to 0.5; at 0.25, upper does. Values outside 0 to 1 are
    // not clamped and give a negative gain.
    const float a = value - 0.5f;
    if (a == 0.0f) {
        *upper = 1.0f;
        *lower = 1.0f;
    } else if (a > 0.0f) {
        *upper = 1.0f;
        *lower = 1.0f - (a + a);
    } else {
        *lower = 1.0f;
        *upper = (a + a) + 1.0f;
    }
}

void DirectionalWeighting::apply(float* frame) const
{
    const float w = frame[0], x = frame[1], y = frame[2], z = frame[3];

    struct Corner { float sx, sy, sz, gx, gy, gz; };
    // fillJob in FastKernel.cpp repeats this corner order and the weight product below; change
    // both together.
    const Corner corners[8] = {
        { 1,  1,  1, frontGain, leftGain,  upGain },
        { 1, -1,  1, frontGain, rightGain, upGain },
        {-1,  1,  1, backGain,  leftGain,  upGain },
        {-1, -1,  1, backGain,  rightGain, upGain },
        { 1,  1, -1, frontGain, leftGain,  downGain },
        { 1, -1, -1, frontGain, rightGain, downGain },
        {-1,  1, -1, backGain,  leftGain,  downGain },
        {-1, -1, -1, backGain,  rightGain, downGain },
    };

    float sumW = 0.0f, sumX = 0.0f, sumY = 0.0f, sumZ = 0.0f;
    for (const Corner& k : corners) {
        const float signal = ((w + k.sx * x) + k.sy * y) + k.sz * z;
        // With unit gains, w = 1 alone gives 0.5 per corner; the eight sum to 4, and the final
        // 0.25 restores 1.
        const float weight = ((0.5f * k.gx) * k.gy) * k.gz;
        const float d = signal * weight;
        sumW = sumW + d;
        sumX = sumX + k.sx * d;
        sumY = sumY + k.sy * d;
        sumZ = sumZ + k.sz * d;
    }
    frame[0] = 0.25f * sumW;
    frame[1] = 0.25f * sumX;
    frame[2] = 0.25f * sumY;
    frame[3] = 0.25f * sumZ;
}

} // namespace halvorin
