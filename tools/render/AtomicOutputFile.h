#pragma once

#include <string>

namespace halvorin::render {

// An output that appears under its name only when it is complete: the data
// goes into a uniquely named temporary file in the destination's folder (so
// the final rename stays on one file system and is atomic), and commit
// renames it into place. Until then any earlier file of that name is left
// alone; destroying an uncommitted output, or a signal, removes the
// temporary file.
class AtomicOutputFile {
public:
    // Creates the temporary file. Throws a failure when the destination is a
    // folder or its folder cannot be written.
    explicit AtomicOutputFile(std::string destination);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    int descriptor() const { return fd; }
    const std::string& temporaryPath() const { return temporary; }
    const std::string& destinationPath() const { return destination; }

    // Flushes the data to disk, gives the file the usual permissions
    // (0666 less the umask; the temporary file starts private), closes it and
    // renames it over the destination. Throws a failure, and removes the
    // temporary file, when any step fails.
    void commit();

private:
    void discard();

    std::string destination;
    std::string temporary;
    int fd = -1;
    int cleanupSlot = -1;
    bool committed = false;
};

} // namespace halvorin::render
