/*
 * Sizes and allocates the vectorised kernel's working memory to suit a network's delays. The
 * sub-block length is settled first, from the line lengths and a memory budget; the scratch and
 * each line's tail are then made for that length, and the lines are recorded. A length of zero
 * passes through the same steps and leaves no scratch.
 */
#include "KernelScratch.h"

#include "ReverbNetwork.h"

#include <algorithm>
#include <cstdint>

namespace halvorin {
namespace {

constexpr std::size_t kAlignmentFloats = 16; // 64 bytes

// The spare floats leave room to move the first row up to an aligned address: 128 frames take 8 *
// 128 + 16 = 1040 floats.
std::size_t scratchFloats(std::uint32_t frames)
{
    return static_cast<std::size_t>(KernelScratch::kRows) * frames + kAlignmentFloats;
}

// The scratch and the tails of all lines, for sub-blocks of `frames`.
std::size_t kernelBytes(std::uint32_t frames)
{
    const std::size_t tailFloats = static_cast<std::size_t>(FastKernelJob::kWindows) * frames;
    return (scratchFloats(frames) + tailFloats) * sizeof(float) + sizeof(FastKernelJob);
}

std::size_t delayLineBytes(const ReverbNetwork& network)
{
    std::size_t samples = 0;
    for (const auto& channel : network.combs)
        for (const CombFilter& comb : channel)
            samples += comb.delayLine.capacity;
    for (const auto& channel : network.allpasses)
        for (const AllpassFilter& allpass : channel)
            samples += allpass.delayLine.capacity;
    return samples * sizeof(float);
}

} // namespace

void KernelScratch::reserve(std::uint32_t wanted)
{
    // Both marks go with the old job, so the next vectorised block can't take the new, unfilled
    // one for current. The frame count is set last: if an allocation throws, it still reads zero.
    job.reset();
    coefficientUpdate = kNoCoefficients;
    carriedAt = kNothingCarried;
    storage.reset();
    rows = nullptr;
    allocatedFloats = 0;
    frames = 0;
    if (wanted == 0)
        return;
    const std::size_t count = scratchFloats(wanted);
    job = std::make_unique<FastKernelJob>();
    storage = std::make_unique<float[]>(count);
    const auto address = reinterpret_cast<std::uintptr_t>(storage.get());
    const std::uintptr_t alignment = kAlignmentFloats * sizeof(float);
    // An address 16 bytes past a boundary gives 64 - 16 = 48 bytes, or 12 floats; the outer
    // remainder turns a full 64 into 0 when the address is already aligned.
    const std::uintptr_t padding = (alignment - address % alignment) % alignment;
    rows = storage.get() + padding / sizeof(float);
    allocatedFloats = count;
    frames = wanted;
}

std::uint32_t subBlockFramesFor(const ReverbNetwork& network)
{
    // A line returns a sample only after its full length, so within the shortest one no frame
    // needs a sample written in the same sub-block.
    std::uint32_t shortest = kMaxSubBlockFrames;
    for (const auto& channel : network.combs)
        for (const CombFilter& comb : channel)
            shortest = std::min(shortest, comb.delayLine.length);
    for (const auto& channel : network.allpasses)
        for (const AllpassFilter& allpass : channel)
            shortest = std::min(shortest, allpass.delayLine.length);

    // A fifth of the delay lines' bytes at most: at 44.1 kHz (some 5 %) this
    // never limits; at very low rates it shortens the sub-block or turns the
    // vectorised path off.
    const std::size_t budget = delayLineBytes(network) / 5;
    std::uint32_t frames = shortest & ~3u;
    // Rounding down to a multiple of 4 (115 becomes 112) lets the unsigned count reach exactly 0
    // instead of wrapping. The job's fixed size counts too, so a small budget can rule out even 4
    // frames.
    while (frames > 0 && kernelBytes(frames) > budget)
        frames -= 4;
    return frames;
}

void KernelScratch::recordLines(const ReverbNetwork& network)
{
    for (int k = 0; k < kNumCombs; ++k) {
        for (int c = 0; c < kNumChannels; ++c) {
            const DelayLine& line = network.combs[c][k].delayLine;
            // Channels of one comb sit side by side: comb 2, channel 1 takes slot 2 * 4 + 1 = 9.
            lines.length[k * kNumChannels + c] = line.length;
            lines.buffer[k * kNumChannels + c] = line.buffer.get();
        }
    }
    for (int s = 0; s < kNumAllpasses; ++s) {
        for (int c = 0; c < kNumChannels; ++c) {
            const DelayLine& line = network.allpasses[c][s].delayLine;
            lines.length[FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c] = line.length;
            lines.buffer[FastKernelJob::kFirstAllpassWindow + s * kNumChannels + c] = line.buffer.get();
        }
    }
}

void prepareFastKernel(ReverbNetwork& network)
{
    if (!network.kernelScratch)
        network.kernelScratch = std::make_unique<KernelScratch>();
    const std::uint32_t frames = subBlockFramesFor(network);
    network.kernelScratch->reserve(frames);
    // A run of a sub-block passes its line's end by less than its length.
    for (auto& channel : network.combs)
        for (CombFilter& comb : channel)
            comb.delayLine.setTail(frames);
    for (auto& channel : network.allpasses)
        for (AllpassFilter& allpass : channel)
            allpass.delayLine.setTail(frames);
    // Comes after the tails are set because the table holds raw pointers, which would dangle if a
    // line's buffer were replaced later.
    network.kernelScratch->recordLines(network);
}

} // namespace halvorin
