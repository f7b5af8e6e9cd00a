#include "DelayLine.h"

#include <algorithm>
#include <cmath>

namespace halvorin {

std::uint32_t delaySamples(float delayMs, float sampleRate)
{
    const float product = delayMs * sampleRate;
    const float quotient = product / 1000.0f;
    const float samples = std::ceil(quotient);
    if (!(samples >= 1.0f))
        return 1; // zero, negative or NaN rate
    constexpr float kLargest = 4294967040.0f; // largest float below 2^32
    return static_cast<std::uint32_t>(std::min(samples, kLargest));
}

void DelayLine::setBuffer(std::uint32_t size)
{
    // Release first: if the allocation fails the line holds nothing at all.
    buffer.reset();
    length = capacity = index = 0;
    buffer = std::make_unique<float[]>(size); // value-initialised: zeros
    length = capacity = size;
}

void DelayLine::setDelay(float delayMs, float sampleRate)
{
    const std::uint32_t wanted = delaySamples(delayMs, sampleRate);
    if (wanted > capacity) {
        const std::uint32_t position = index;
        setBuffer(wanted);
        index = position;
    }
    length = wanted;
    if (index >= length)
        index = 0;
}

void DelayLine::clear()
{
    std::fill_n(buffer.get(), capacity, 0.0f);
}

} // namespace halvorin
