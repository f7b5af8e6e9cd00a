/*
 * Sizes the comb's delay line for a rate.
 */
#include "CombFilter.h"

namespace halvorin {

void CombFilter::setBuffer(float rate, std::uint32_t size)
{
    sampleRate = rate;
    delayLine.setBuffer(size);
    // A leftover value would feed back into the zeroed line.
    filterStore = 0.0f;
}

void CombFilter::setDelay(float delayMs, float rate)
{
    sampleRate = rate;
    delayLine.setDelay(delayMs, rate);
}

} // namespace halvorin
