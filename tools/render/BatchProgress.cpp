/*
 * Combines the progress of several files into one bar. Workers report into their own slot of a
 * shared list, and each report redraws the bar from the average of all slots. The list, the
 * counters and the bar are touched under one lock, which drawLocked expects its caller to hold.
 */
#include "BatchProgress.h"

#include <cmath>
#include <numeric>
#include <string>

namespace halvorin::render {
namespace {

// The bar's share in millionths, as frames of a render it draws.
constexpr std::int64_t kSteps = 1000000;

} // namespace

BatchProgress::BatchProgress(ProgressBar& progressBar, std::size_t files, std::mutex& outputLock)
    : bar(progressBar), output(outputLock), shares(files, 0.0)
{
}

void BatchProgress::fileProgress(std::size_t slot, double share)
{
    const std::lock_guard lock(output);
    shares[slot] = std::min(1.0, share);
    drawLocked();
}

void BatchProgress::fileDone(std::size_t slot, double secondsOfAudio)
{
    const std::lock_guard lock(output);
    shares[slot] = 1.0;
    ++done;
    seconds += secondsOfAudio;
    drawLocked();
}

void BatchProgress::finish()
{
    const std::lock_guard lock(output);
    bar.finish(seconds);
}

void BatchProgress::drawLocked()
{
    // An empty batch would divide by zero below.
    if (shares.empty())
        return;
    const double share = std::accumulate(shares.begin(), shares.end(), 0.0) / static_cast<double>(shares.size());
    // Four files at 1, 0.5, 0 and 0 average 0.375, drawn as step 375000 of 1000000.
    bar.update(std::llround(share * kSteps), kSteps,
               std::to_string(done) + " of " + std::to_string(shares.size()) + " files");
}

} // namespace halvorin::render
