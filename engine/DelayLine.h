#pragma once

#include <cstdint>
#include <memory>

namespace halvorin {

// Number of samples for a delay in milliseconds: the single-precision
// quotient (delayMs * sampleRate) / 1000, rounded up. At least one sample, so
// that a nonsensical rate still leaves a usable line.
std::uint32_t delaySamples(float delayMs, float sampleRate);

// A circular delay line: the storage and read/write position that every
// delay element owns. `length` is the active delay; `capacity` the longest
// delay the storage takes. Invariant once sized: index < length <= capacity.
//
// The storage holds `tail` samples more than the capacity: room for a run of
// positions that passes the line's end to go on in place, past the
// `length`-th sample, which the vectorised kernel uses (it copies the line's
// first samples there and back around such a run). What lies from `length`
// on is never read as the line's content.
struct DelayLine {
    std::unique_ptr<float[]> buffer;
    std::uint32_t index = 0;
    std::uint32_t length = 0;
    std::uint32_t capacity = 0;
    std::uint32_t tail = 0;

    // Replaces the storage by `size` + `tailSize` zeroed samples, of which
    // `size` are the capacity, and rewinds.
    void setBuffer(std::uint32_t size, std::uint32_t tailSize = 0);
    // Gives the storage a tail of `tailSize` samples, keeping the line's
    // samples and position; reallocates when the tail changes.
    void setTail(std::uint32_t tailSize);
    // Sets the active delay, growing the storage (with the same tail) when
    // it is too short. Only the model's init and setTuning call it: the
    // vectorised kernel records every line's length and storage after them
    // and runs sub-blocks no longer than the shortest delay, so another
    // change would break it (a debug build checks this on every block).
    void setDelay(float delayMs, float sampleRate);
    // Zeroes the whole storage, tail included; position and length stay.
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
