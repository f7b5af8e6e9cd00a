#include "DelayLine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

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

void DelayLine::setBuffer(std::uint32_t size, std::uint32_t tailSize)
{
    // Release first: if the allocation fails the line holds nothing at all.
    buffer.reset();
    length = capacity = tail = index = 0;
    buffer = std::make_unique<float[]>(std::size_t{size} + tailSize); // value-initialised: zeros
    length = capacity = size;
    tail = tailSize;
}

void DelayLine::setTail(std::uint32_t tailSize)
{
    if (tailSize == tail)
        return;
    // Allocated before the old storage goes: a failure leaves the line whole.
    auto grown = std::make_unique<float[]>(std::size_t{capacity} + tailSize);
    std::copy_n(buffer.get(), capacity, grown.get());
    buffer = std::move(grown);
    tail = tailSize;
}

void DelayLine::setDelay(float delayMs, float sampleRate)
{
    const std::uint32_t wanted = delaySamples(delayMs, sampleRate);
    if (wanted > capacity) {
        const std::uint32_t position = index;
        setBuffer(wanted, tail);
        index = position;
    }
    length = wanted;
    if (index >= length)
        index = 0;
}

void DelayLine::clear()
{
    std::fill_n(buffer.get(), std::size_t{capacity} + tail, 0.0f);
}

} // namespace halvorin
