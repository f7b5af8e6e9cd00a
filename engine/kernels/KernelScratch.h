#pragma once

#include "FastKernelJob.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace halvorin {

struct ReverbNetwork;

// Working storage of the vectorised block kernel: the record a sub-block
// works from and the comb bank's input and output rows. Owned by the network
// and sized by the model's init, so processing never allocates. (A run that
// wraps around its line's end goes on in the line's own tail: see DelayLine.)
class KernelScratch {
public:
    static constexpr int kRows = 2 * kNumChannels; // feeds, sums

    // Room for sub-blocks of up to `frames` frames (a multiple of 4; 0 gives
    // none, and the kernel then uses the reference path).
    void reserve(std::uint32_t frames);

    std::uint32_t framesPerSubBlock() const { return frames; }
    std::size_t bytes() const { return allocatedFloats * sizeof(float) + (job ? sizeof(FastKernelJob) : 0); }

    FastKernelJob& subBlockJob() const { return *job; }
    float* feedRow(int channel) const { return row(channel); }
    float* sumRow(int channel) const { return row(kNumChannels + channel); }

    // The buffers of the last block whose overlap was checked, and the
    // verdict: hosts pass the same buffers block after block, so the check
    // (which depends on nothing else) runs again only when they change.
    struct BufferCheck {
        const float* inputs[kNumChannels] = {};
        const float* outputs[kNumChannels] = {};
        std::int32_t frames = -1; // matches no block
        bool allowsVectors = false;
    };
    BufferCheck& lastBufferCheck() { return bufferCheck; }

    // Every delay line in window-slot order (FastKernelJob::window), as
    // init left it: storage and lengths stay until the next init.
    struct LineTable {
        alignas(16) std::uint32_t length[FastKernelJob::kWindows] = {};
        float* buffer[FastKernelJob::kWindows] = {};
    };
    const LineTable& lineTable() const { return lines; }
    void recordLines(const ReverbNetwork& network);

    // The model's count of coefficient updates when the job's copy of the
    // element coefficients was taken; no count before the first copy.
    std::uint64_t& copiedCoefficientUpdate() { return coefficientUpdate; }

    // The lines' positions in window-slot order and the job's lowpass
    // states, as the vectorised path handed them back to the elements after
    // its last block. While nothing else steps or clears the network (its
    // outsideSteps, which the reference kernel and clear count, stands where
    // it stood then) they are still the elements' own, and the next block
    // starts from them instead of collecting them again. A debug build
    // checks this on every block.
    std::uint32_t* carriedPositions() { return positions; }
    bool carriesElementState(std::uint64_t outsideSteps) const { return carriedAt == outsideSteps; }
    void carryElementState(std::uint64_t outsideSteps) { carriedAt = outsideSteps; }

private:
    float* row(int index) const { return rows + static_cast<std::size_t>(index) * frames; }

    static constexpr std::uint64_t kNoCoefficients = ~std::uint64_t{0};
    static constexpr std::uint64_t kNothingCarried = ~std::uint64_t{0};

    BufferCheck bufferCheck;
    LineTable lines;
    alignas(16) std::uint32_t positions[FastKernelJob::kWindows] = {};
    std::uint64_t carriedAt = kNothingCarried;
    std::uint64_t coefficientUpdate = kNoCoefficients;
    std::unique_ptr<FastKernelJob> job;
    std::unique_ptr<float[]> storage;
    float* rows = nullptr; // `storage` rounded up to a cache line
    std::size_t allocatedFloats = 0;
    std::uint32_t frames = 0;
};

// The longest sub-block the network's delays allow: no longer than its shortest
// delay, at most kMaxSubBlockFrames, a multiple of 4, and small enough that
// the scratch and the lines' tails (a sub-block's length each) stay a small
// fraction of the delay lines' own memory.
std::uint32_t subBlockFramesFor(const ReverbNetwork& network);

inline constexpr std::uint32_t kMaxSubBlockFrames = 128;

// Makes and sizes the network's kernel scratch for the delays the model's
// init has just set, and gives every line a tail of one sub-block.
// Allocates.
void prepareFastKernel(ReverbNetwork& network);

} // namespace halvorin
