#pragma once

// A program a test starts and leaves running beside it (a JACK server, a
// host), which it can talk to through the program's standard input and must
// stop again. It never outlives the test: the kernel ends it with SIGKILL
// when the test process dies, however that happens.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace halvorin::test {

class BackgroundProcess {
public:
    // Starts command[0] (a path) with its arguments in environmentWithBundle()
    // plus `extraEnvironment` (NAME=VALUE entries), its standard input a pipe
    // held here, its standard output written to `log` and its standard error
    // to `log` with ".err" appended. started() tells whether it could be
    // started.
    BackgroundProcess(const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment,
                      const std::filesystem::path& log);
    // Stops it, if it still runs.
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return processId > 0; }
    pid_t pid() const { return processId; }
    // What it has written so far to its standard output and error, and to
    // its standard error alone (which programs do not buffer, so it shows at
    // once, and where they report errors).
    std::string logText() const;
    std::string errorText() const;

    // True while it runs (it is reaped here when it has ended).
    bool running();
    // Writes to its standard input; false once that is closed or it ended.
    bool send(const std::string& text);

    // How it is asked to end: by the end of its input (a program that quits
    // then), or by SIGTERM.
    enum class StopRequest { EndOfInput, Terminate };
    // Ends it: asks it so and waits up to `grace`; then (again) sends SIGTERM
    // and waits as long, then SIGKILL. Returns its exit status, or nothing
    // when a signal ended it.
    std::optional<int> stop(StopRequest request = StopRequest::Terminate,
                            std::chrono::milliseconds grace = std::chrono::seconds(5));
    // Its exit status once it has ended and was reaped by running() or stop().
    std::optional<int> exitStatus() const { return status; }
    bool endedBySignal() const { return ended && !status; }

private:
    bool waitForExit(std::chrono::milliseconds limit);
    void reap(int waitStatus);

    std::filesystem::path log;
    std::filesystem::path errorLog;
    pid_t processId = -1;
    int input = -1;
    bool ended = false;
    std::optional<int> status;
};

} // namespace halvorin::test
