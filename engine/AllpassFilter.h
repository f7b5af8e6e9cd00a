#pragma once

#include "DelayLine.h"
#include "Denormal.h"

#include <cstdint>

namespace halvorin {

// Schroeder allpass: the delayed signal minus the input, with the delayed
// signal fed back into the line scaled by `feedback`.
class AllpassFilter {
public:
    void setBuffer(float rate, std::uint32_t size);
    // Only the model's init and setTuning may change a delay (see DelayLine).
    void setDelay(float delayMs, float rate);
    void clear() { delayLine.clear(); }

    // The reference step; the vectorised kernels run it on runs of frames
    // (allpassVector in kernels/FastKernelStages.h).
    float process(float input)
    {
        bufferOutput = delayLine.read();
        flushDenormal(bufferOutput);
        output = bufferOutput - input;
        delayLine.writeAndAdvance(bufferOutput * feedback + input);
        return output;
    }

    float sampleRate = 0.0f;
    float feedback = 0.0f;
    float bufferOutput = 0.0f;
    float output = 0.0f;
    DelayLine delayLine;
};

} // namespace halvorin
