#pragma once

#include <string>

namespace halvorin::render {

// Temporary files and folders that must not outlive an interrupted render.
// Once the handlers are installed, SIGINT, SIGTERM or SIGHUP removes every
// tracked path (files first, then folders) and ends the process with the
// signal's default action, so the exit status still tells what happened.
// The handler only calls unlink, rmdir, signal and raise, which are safe in
// a signal handler.
class TemporaryFiles {
public:
    static void installSignalHandlers();

    // Returns a slot to pass to untrack. Throws a failure when the path is too
    // long or every slot is taken (a handful are ever needed at once).
    static int track(const std::string& path, bool isDirectory);
    static void untrack(int slot);
};

} // namespace halvorin::render
