/*
 * Mixes one frame of channels in place, building the result in a preallocated scratch row.
 */
#include "ScatterJunction.h"

#include <cstddef>

namespace halvorin {

ScatterJunction::ScatterJunction()
{
    coefficient = 0.5f;
    // size is still 0 here, so this call allocates the row.
    setSize(4);
}

void ScatterJunction::setSize(std::int32_t n)
{
    if (n == size)
        return;
    size = n;
    workRow.reset();
    workRow.reset(new float[static_cast<std::size_t>(n)]);
}

void ScatterJunction::apply(float* frame)
{
    const float c = coefficient;
    float* row = workRow.get();
    for (std::int32_t i = 0; i < size; ++i) {
        row[i] = 0.0f;
        for (std::int32_t j = 0; j < size; ++j) {
            if (j == i)
                row[i] = (1.0f - c) * frame[j] + row[i];
            else
                row[i] = row[i] - frame[j] * c;
        }
    }
    // Copied back only now, because each output needs every original input: with c = 0.5, {1, 0,
    // 0, 0} becomes {0.5, -0.5, -0.5, -0.5}.
    for (std::int32_t i = 0; i < size; ++i)
        frame[i] = row[i];
}

} // namespace halvorin
