#pragma once

#include <cstdint>
#include <memory>

namespace halvorin {

// Number of samples for a delay in milliseconds: the single-precision
// quotient (delayMs * sampleRate) / 1000, rounded up. At least one sample, so
// that a nonsensical rate still leaves a usable line.
std::uint32_t delaySamples(float delayMs, float sampleRate);

// A circular delay line: the storage and read/write position that every
// delay element owns. `length` is the active delay; `capacity` what is
// allocated. Invariant once sized: index < length <= capacity.
struct DelayLine {
    std::unique_ptr<float[]> buffer;
    std::uint32_t index = 0;
    std::uint32_t length = 0;
    std::uint32_t capacity = 0;

    // Replaces the storage by `size` zeroed samples and rewinds.
    void setBuffer(std::uint32_t size);
    // Sets the active delay, growing the storage when it is too short. Only
    // the model's init and setTuning call it: the vectorised kernel records
    // every line's length and storage after them and runs sub-blocks no
    // longer than the shortest delay, so another change would break it (a
    // debug build checks this on every block).
    void setDelay(float delayMs, float sampleRate);
    // Zeroes all `capacity` samples; position and length stay.
    void clear();

    float read() const { return buffer[index]; }

    // Writes at the current position, then moves on by one sample.
    void writeAndAdvance(float value)
    {
        buffer[index] = value;
        if (++index >= length)
            index = 0;
    }
};

} // namespace halvorin
