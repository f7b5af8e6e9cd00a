#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace halvorin {

class ReverbModel;

// Working storage of the vectorised block kernel: per sub-block a staging row
// for each delay line whose run of samples wraps, and the comb bank's input
// and output rows. Owned by the model and sized by its init, so processing
// never allocates.
class KernelScratch {
public:
    static constexpr int kStagingRows = 48; // 32 combs and 16 allpasses
    static constexpr int kRows = kStagingRows + 8;

    // Room for sub-blocks of up to `frames` frames (a multiple of 4; 0 gives
    // none, and the kernel then uses the reference path).
    void reserve(std::uint32_t frames);

    std::uint32_t framesPerSubBlock() const { return frames; }
    std::size_t bytes() const { return allocatedFloats * sizeof(float); }

    float* stagingRow(int element) const { return row(element); }
    float* feedRow(int channel) const { return row(kStagingRows + channel); }
    float* sumRow(int channel) const { return row(kStagingRows + 4 + channel); }

private:
    float* row(int index) const { return rows + static_cast<std::size_t>(index) * frames; }

    std::unique_ptr<float[]> storage;
    float* rows = nullptr; // `storage` rounded up to a cache line
    std::size_t allocatedFloats = 0;
    std::uint32_t frames = 0;
};

// The longest sub-block the model's delays allow: no longer than its shortest
// delay, at most kMaxSubBlockFrames, a multiple of 4, and small enough that
// the scratch stays a small fraction of the delay lines' own memory.
std::uint32_t subBlockFramesFor(const ReverbModel& model);

// Sizes the model's scratch for the delays `init` has just set.
void prepareKernelScratch(ReverbModel& model);

inline constexpr std::uint32_t kMaxSubBlockFrames = 128;

} // namespace halvorin
