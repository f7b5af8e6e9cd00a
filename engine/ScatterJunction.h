#pragma once

#include <cstdint>
#include <memory>

namespace halvorin {

// Mixes the reverb channels with each other: y[i] = (1 - c) x[i] - c * sum of
// the other x[j]. Works in place on one frame through a scratch row that is
// allocated in advance, so `apply` never allocates.
class ScatterJunction {
public:
    ScatterJunction();

    // Replaces the work row when the channel count changes; same count: nothing.
    void setSize(std::int32_t n);
    void setCoefficient(float c) { coefficient = c; }
    void apply(float* frame);

    std::int32_t size = 0;
    float coefficient = 0.0f;
    std::unique_ptr<float[]> workRow;
};

} // namespace halvorin
