#include "ParameterHandoff.h"

namespace halvorin {

ParameterHandoff::ParameterHandoff()
{
    for (int i = 0; i < kNumParams; ++i)
        values[i].store(kParameters[i].defaultValue, std::memory_order_relaxed);
}

void ParameterHandoff::publish(VstInt32 index, float value) noexcept
{
    values[index].store(value, std::memory_order_relaxed);
    // Release: whoever takes this bit with acquire also sees the value.
    pendingMask.fetch_or(1u << index, std::memory_order_release);
}

float ParameterHandoff::hostValue(VstInt32 index) const noexcept
{
    return values[index].load(std::memory_order_relaxed);
}

} // namespace halvorin
