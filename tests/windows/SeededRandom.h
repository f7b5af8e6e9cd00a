#pragma once

#include <cstdint>

// A small self-contained generator (SplitMix64). The standard library's
// distributions are not specified bit for bit and differ between the Linux
// and the Windows runtime, so everything the scenario draws comes from here,
// using integer arithmetic and exact float conversions only.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        state += 0x9e3779b97f4a7c15u;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

    // Uniform in 0 .. count-1 (count > 0), by multiply and shift.
    std::uint32_t below(std::uint32_t count)
    {
        return static_cast<std::uint32_t>(((next() >> 32) * count) >> 32);
    }

    // Uniform in [0, 1) on a grid of 2^-24: every value is an exact float.
    float unit() { return static_cast<float>(next() >> 40) * 0x1p-24f; }

    // Uniform in [-1, 1), also exact.
    float signedUnit() { return unit() * 2.0f - 1.0f; }

private:
    std::uint64_t state;
};
