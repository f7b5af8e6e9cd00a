/*
 * Carries one output from a hidden temporary file to its final name. The constructor creates the
 * file and registers it for cleanup, callers write through the descriptor, and then either commit
 * renames it or discard removes it. The descriptor and the cleanup slot go back to -1 once given
 * up, and the committed flag tells the destructor whether anything is left to remove.
 */
#include "AtomicOutputFile.h"

#include "PathNames.h"
#include "TemporaryFiles.h"
#include "ToolError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace halvorin::render {
namespace {

// The umask can only be read by setting it, for the whole process; the lock
// keeps files committed by threads at once from catching it at 0 and
// leaving it there.
mode_t usualFileMode()
{
    static std::mutex umaskLock;
    const std::lock_guard lock(umaskLock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

std::string systemError()
{
    return std::strerror(errno);
}

} // namespace

AtomicOutputFile::AtomicOutputFile(std::string destinationPath)
    : destination(std::move(destinationPath))
{
    struct stat existing {};
    if (::stat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw failure("cannot write " + destination + ": it is a folder");
    if (baseNameOf(destination).empty())
        throw failure("cannot write " + destination + ": it names a folder");

    std::string pattern = folderOf(destination) + "/." + baseNameOf(destination) + ".XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw failure("cannot write " + destination + ": " + systemError());
    temporary = name.data();
    try {
        cleanupSlot = TemporaryFiles::track(temporary, false);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the file must be removed here.
        discard();
        throw;
    }
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (!committed)
        discard();
}

void AtomicOutputFile::discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    TemporaryFiles::untrack(cleanupSlot);
    cleanupSlot = -1;
}

void AtomicOutputFile::commit()
{
    if (::fsync(fd) != 0 || ::fchmod(fd, usualFileMode()) != 0) {
        // Taken before discard, whose own system calls may overwrite errno.
        const std::string reason = systemError();
        discard();
        throw failure("cannot write " + destination + ": " + reason);
    }
    const int descriptorToClose = fd;
    // Cleared before closing, so that discard after a failed close does not close the same number
    // twice.
    fd = -1;
    if (::close(descriptorToClose) != 0 || ::rename(temporary.c_str(), destination.c_str()) != 0) {
        const std::string reason = systemError();
        discard();
        throw failure("cannot write " + destination + ": " + reason);
    }
    committed = true;
    // Released only after the rename; until then the temporary name still needs cleaning up.
    TemporaryFiles::untrack(cleanupSlot);
    cleanupSlot = -1;
}

} // namespace halvorin::render
