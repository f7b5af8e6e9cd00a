// Counts the instructions a program executes between the first two times it
// stops itself (raise(SIGSTOP)), by single-stepping that stretch under
// ptrace: for code that callgrind cannot run (valgrind 3.19 knows no
// AVX-512) on machines without usable hardware counters. Slow (from a few to
// some fifty microseconds per instruction, in a virtual machine), exact and
// repeatable:
//   halvorin_step_count PROGRAM [ARGUMENTS...]
// prints the count on standard error as "Collected : N", like callgrind. The
// C library picks its copy routines by the processor it sees, so counts of
// code that calls them differ a little from callgrind's (which shows the
// library an older processor).

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <csignal>

namespace {

// Resumes the child, stepping or running on, and waits for its next stop.
// A signal other than a stepping trap or the markers is handed on.
bool resume(pid_t child, bool step, int& status)
{
    int pass = 0;
    if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP)
        pass = WSTOPSIG(status);
    const auto request = step ? PTRACE_SINGLESTEP : PTRACE_CONT;
    if (ptrace(request, child, nullptr, reinterpret_cast<void*>(static_cast<std::intptr_t>(pass))) != 0)
        return false;
    return waitpid(child, &status, 0) == child;
}

bool stoppedBy(int status, int signal)
{
    return WIFSTOPPED(status) && WSTOPSIG(status) == signal;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            std::perror("ptrace");
            _exit(127);
        }
        execvp(argv[1], argv + 1); // stops with SIGTRAP once the new image is loaded
        std::perror("execvp");
        _exit(127);
    }

    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const auto ended = [&] { return WIFEXITED(status) || WIFSIGNALED(status); };
    // Runs freely up to the first marker, steps to the second, runs to the end.
    do {
        if (!resume(child, false, status))
            return 1;
    } while (!ended() && !stoppedBy(status, SIGSTOP));
    std::uint64_t steps = 0;
    while (!ended()) {
        if (!resume(child, true, status))
            return 1;
        if (stoppedBy(status, SIGSTOP))
            break;
        ++steps;
    }
    while (!ended())
        if (!resume(child, false, status))
            return 1;
    std::fprintf(stderr, "Collected : %llu\n", static_cast<unsigned long long>(steps));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
