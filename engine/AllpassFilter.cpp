/*
 * Sizes the allpass's delay line; the feedback gain and last outputs keep their values.
 */
#include "AllpassFilter.h"

namespace halvorin {

void AllpassFilter::setBuffer(float rate, std::uint32_t size)
{
    sampleRate = rate;
    delayLine.setBuffer(size);
}

void AllpassFilter::setDelay(float delayMs, float rate)
{
    sampleRate = rate;
    delayLine.setDelay(delayMs, rate);
}

} // namespace halvorin
