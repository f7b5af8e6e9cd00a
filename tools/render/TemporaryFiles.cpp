#include "TemporaryFiles.h"

#include "CommandLine.h"
#include "ToolError.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace halvorin::render {
namespace {

// A handful for each file rendering at once (an output, a plot, its scratch
// files), for the most files --jobs renders at once.
constexpr int kSlots = 8 * kMaxJobs;

struct Slot {
    char path[PATH_MAX];
    bool isDirectory;
    volatile std::sig_atomic_t inUse;
};

Slot slots[kSlots];
std::mutex slotsInUse; // files rendering in parallel take and free slots at once

void removeTracked(bool directories)
{
    for (Slot& slot : slots) {
        if (slot.inUse && slot.isDirectory == directories) {
            if (directories)
                ::rmdir(slot.path);
            else
                ::unlink(slot.path);
        }
    }
}

extern "C" void removeTrackedAndDie(int signalNumber)
{
    removeTracked(false);
    removeTracked(true);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void TemporaryFiles::installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = removeTrackedAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

int TemporaryFiles::track(const std::string& path, bool isDirectory)
{
    if (path.size() >= PATH_MAX)
        throw failure("the path " + path + " is too long");
    const std::lock_guard lock(slotsInUse);
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots[i];
        if (slot.inUse)
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.isDirectory = isDirectory;
        // The path must be complete before a handler can see the slot as used.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.inUse = 1;
        return i;
    }
    throw failure("too many temporary files at once");
}

void TemporaryFiles::untrack(int slot)
{
    const std::lock_guard lock(slotsInUse);
    if (slot >= 0 && slot < kSlots)
        slots[slot].inUse = 0;
}

} // namespace halvorin::render
