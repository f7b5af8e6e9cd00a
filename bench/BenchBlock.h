#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace halvorin {

// Four channels of noise for the benchmarks, with the pristine copy that each
// iteration restores (the block operations rewrite their input, and
// processMix would make its output grow without end). The copies are plain
// loops: the C library's memmove is very slow for these sizes on some virtual
// machines and would blur the comparison.
class BenchBlock {
public:
    explicit BenchBlock(std::int32_t frames, float amplitude = 0.5f, std::uint32_t seed = 7)
        : size(static_cast<std::size_t>(frames))
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> noise(-amplitude, amplitude);
        for (std::size_t c = 0; c < 4; ++c) {
            pristine[c].resize(size);
            for (float& v : pristine[c])
                v = noise(random);
            input[c] = pristine[c];
            output[c].assign(size, 0.0f);
            inputs[c] = input[c].data();
            outputs[c] = output[c].data();
        }
    }

    void restoreInput()
    {
        for (std::size_t c = 0; c < 4; ++c)
            copy(pristine[c], input[c]);
    }

    void restoreOutput()
    {
        for (std::size_t c = 0; c < 4; ++c)
            copy(pristine[c], output[c]);
    }

    // Before each block: the input, and for the accumulating form the output.
    void restore(bool accumulating)
    {
        restoreInput();
        if (accumulating)
            restoreOutput();
    }

    std::size_t size;
    std::array<std::vector<float>, 4> pristine, input, output;
    std::array<float*, 4> inputs{}, outputs{};

private:
    static void copy(const std::vector<float>& from, std::vector<float>& to)
    {
        const float* source = from.data();
        float* destination = to.data();
        for (std::size_t i = 0; i < from.size(); ++i)
            destination[i] = source[i];
    }
};

} // namespace halvorin
