#pragma once

#include "FastKernelJob.h"
#include "KernelScratch.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace halvorin {

// The runs of a sub-block that pass their line's end. Each window points at
// its line's position, so such a run goes on past the `length`-th sample,
// into the line's tail: before the sub-block the line's first samples that
// the run takes in are copied there, and after it what the run wrote there
// is copied back to the line's start. The stages then see every window as
// one contiguous run, in the line itself. About 9 of the 48 windows wrap in
// a sub-block of 128 frames, each by half the run on average.
//
// The copies are the C library's: plain loops cost 30-60 % more
// instructions, and vector copies of the run's own length measured slower.
class WrappingRuns {
public:
    // Continues every line of `wrapping` (one bit per window) into its tail,
    // as far as its run passes the end: to the position the run leaves it at.
    void extend(std::uint64_t wrapping, const KernelScratch::LineTable& lines, const std::uint32_t* positionsAfter)
    {
        count = 0;
        for (std::uint64_t w = wrapping; w != 0; w &= w - 1) {
            const int slot = std::countr_zero(w);
            Run& run = runs[count++];
            run.start = lines.buffer[slot];
            run.end = run.start + lines.length[slot];
            run.bytes = positionsAfter[slot] * sizeof(float);
            std::memcpy(run.end, run.start, run.bytes);
        }
    }

    // Copies what the sub-block wrote past the lines' ends to their starts.
    void fold() const
    {
        for (int i = 0; i < count; ++i)
            std::memcpy(runs[i].start, runs[i].end, runs[i].bytes);
    }

private:
    struct Run {
        float* start;
        float* end; // the line's `length`-th sample, where the run goes on past the end
        std::size_t bytes;
    };
    Run runs[FastKernelJob::kWindows];
    int count = 0;
};

} // namespace halvorin
