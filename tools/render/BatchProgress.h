#pragma once

#include "ProgressBar.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace halvorin::render {

// One progress bar for a batch of files rendered on several threads: the
// share of the work done (whole files, and each running file's own share),
// "N of M files" and the time left; it ends with the summary line a single
// render gives, for all the audio of the batch. Every call may come from any
// thread; drawing is serialised by `output`, the lock every line on the
// same stream is written under.
class BatchProgress {
public:
    BatchProgress(ProgressBar& bar, std::size_t files, std::mutex& output);

    // The file in `slot` (its place in the batch) has done this share.
    void fileProgress(std::size_t slot, double share);
    // The file in `slot` is done, rendered or not, with this much audio.
    void fileDone(std::size_t slot, double secondsOfAudio);
    // The summary line, once every file is done.
    void finish();
    // Takes the bar off its line before another line is written there;
    // the caller holds the output lock.
    void eraseLocked() { bar.erase(); }

private:
    void drawLocked();

    ProgressBar& bar;
    std::mutex& output;
    std::vector<double> shares; // of each file, 1 when done
    std::size_t done = 0;
    double seconds = 0.0;
};

} // namespace halvorin::render
