/*
 * Starts a program by fork and exec, with a pipe as its standard input and two files catching its
 * output, then polls, feeds and ends it. A constructor that fails returns early and leaves
 * processId at -1, which tells the other methods there is nothing to signal or wait for. After
 * that, send() and the waiting in stop() go through running(), and reap() records the end. From
 * then on the process id is not signalled or waited for again, since the kernel may reuse it.
 */
#include "BackgroundProcess.h"

#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace halvorin::test {

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& command,
                                     const std::vector<std::string>& extraEnvironment,
                                     const std::filesystem::path& logFile)
    : log(logFile)
    , errorLog(logFile.string() + ".err")
{
    std::vector<std::string> environment = environmentWithBundle();
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // pointers() hands out addresses inside these strings, so the copies must stay unchanged until
    // execve. Building them before the fork keeps allocation out of the child.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    const pid_t parent = getpid();
    // A program that has stopped reading must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    int pipeEnds[2];
    // Close-on-exec keeps the write end out of the started program; holding it, the program would
    // never see the end of its own input.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errors = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0 || errors < 0) {
        for (int descriptor : {pipeEnds[0], pipeEnds[1], output, errors})
            if (descriptor >= 0)
                close(descriptor);
        return;
    }
    // Between fork and exec only async-signal-safe calls: the test process
    // has other threads (its JACK client's).
    const pid_t child = fork();
    if (child == 0) {
        // Killed with the test, even when it crashes or is killed itself.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no death signal would follow; a changed
        // parent id reveals that.
        if (getppid() != parent)
            _exit(127);
        dup2(pipeEnds[0], STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached when execve fails: started() is still true then, and the failure shows as exit
        // status 127.
        _exit(127);
    }
    close(pipeEnds[0]);
    close(output);
    close(errors);
    if (child < 0) {
        close(pipeEnds[1]);
        return;
    }
    processId = child;
    input = pipeEnds[1];
}

BackgroundProcess::~BackgroundProcess()
{
    stop();
}

namespace {

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::string BackgroundProcess::logText() const
{
    return contents(log) + contents(errorLog);
}

std::string BackgroundProcess::errorText() const
{
    return contents(errorLog);
}

void BackgroundProcess::reap(int waitStatus)
{
    ended = true;
    if (WIFEXITED(waitStatus))
        status = WEXITSTATUS(waitStatus);
}

bool BackgroundProcess::running()
{
    if (!started() || ended)
        return false;
    int waitStatus = 0;
    if (waitpid(processId, &waitStatus, WNOHANG) == processId)
        reap(waitStatus);
    return !ended;
}

bool BackgroundProcess::send(const std::string& text)
{
    if (input < 0 || !running())
        return false;
    // A pipe may accept part of the text, so the loop resumes after the bytes already written.
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(input, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool BackgroundProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::optional<int> BackgroundProcess::stop(StopRequest request, std::chrono::milliseconds grace)
{
    if (input >= 0) {
        close(input);
        input = -1;
    }
    if (!started())
        return std::nullopt;
    if (request == StopRequest::Terminate && running())
        kill(processId, SIGTERM);
    // With the default grace, a program that ignores requests gets 5 s, SIGTERM, another 5 s, then
    // SIGKILL. That cannot be caught, so the last wait has no limit.
    if (!waitForExit(grace)) {
        kill(processId, SIGTERM);
        if (!waitForExit(grace)) {
            kill(processId, SIGKILL);
            int waitStatus = 0;
            if (waitpid(processId, &waitStatus, 0) == processId)
                reap(waitStatus);
        }
    }
    // A second call, such as the destructor's after an explicit stop(), falls through to here and
    // returns the stored status.
    return status;
}

} // namespace halvorin::test
