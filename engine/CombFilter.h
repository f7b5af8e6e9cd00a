#pragma once

#include "DelayLine.h"
#include "Denormal.h"

#include <cstdint>

namespace halvorin {

// Lowpass-feedback comb filter: a delay line whose output is smoothed by a
// one-pole lowpass (`filterStore`) and fed back, scaled by `feedback`.
class CombFilter {
public:
    // Replaces the delay line by `size` zeroed samples and clears the lowpass.
    void setBuffer(float rate, std::uint32_t size);
    // Only the model's init and setTuning may change a delay: the vectorised
    // kernel takes the lines' lengths and storage after them (see DelayLine).
    void setDelay(float delayMs, float rate);
    void clear() { delayLine.clear(); }

    // The reference step, which the reference kernel runs frame by frame. On
    // x86-64 the vectorised kernels run the same step, bit for bit, on runs of
    // frames (combFrames in kernels/FastKernelSse2.cpp, CombBank in
    // kernels/CombBank.h); a change here must be made there too.
    float process(float input)
    {
        output = delayLine.read();
        flushDenormal(output);
        filterStore = output * damp2 + filterStore * damp1;
        flushDenormal(filterStore);
        delayLine.writeAndAdvance(filterStore * feedback + input);
        return output;
    }

    float sampleRate = 0.0f;
    float feedback = 0.0f;
    float filterStore = 0.0f;
    float output = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 0.0f;
    DelayLine delayLine;
};

} // namespace halvorin
