#pragma once

#include "ParameterTable.h"

#include <atomic>
#include <bit>
#include <cstdint>

namespace halvorin {

// Carries host parameter values from any host thread to the audio thread
// without a lock: a value is published into its own atomic, and a bit per
// parameter marks it pending until the audio thread takes it at the start of
// its next block. Publishing and taking never wait or allocate.
class ParameterHandoff {
public:
    ParameterHandoff();

    // Any thread; takes a valid index.
    void publish(VstInt32 index, float value) noexcept;
    // Any thread; the last value published, or the default before any.
    float hostValue(VstInt32 index) const noexcept;

    // The thread that owns the model: calls apply(index, value) for every
    // parameter published since the last call, lowest index first. A value
    // published while this runs is applied now or on the next call.
    template <class Apply>
    void applyPending(Apply&& apply) noexcept
    {
        std::uint32_t pending = pendingMask.exchange(0, std::memory_order_acquire);
        while (pending != 0) {
            const int index = std::countr_zero(pending);
            pending &= pending - 1;
            apply(static_cast<VstInt32>(index), values[index].load(std::memory_order_relaxed));
        }
    }

private:
    static_assert(std::atomic<float>::is_always_lock_free);
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
    static_assert(kNumParams <= 32, "one pending bit per parameter");

    std::atomic<float> values[kNumParams];
    std::atomic<std::uint32_t> pendingMask{0};
};

} // namespace halvorin
