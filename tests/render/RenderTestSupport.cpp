/*
 * Makes the sound and text files that tests feed to the tool, runs programs as child processes and
 * hands back how they ended and what they printed. Runs through runProgram and runToolAsUser send
 * stdout and stderr to files in a ScratchFolder, and finishedRun waits for the child before it
 * reads them. The terminal run instead drains a pseudo-terminal while the child is alive, and
 * startTool returns a process id at once. A start failure that posix_spawn reports is thrown,
 * while one met after fork shows up as exit code 126 or 127.
 */
#include "RenderTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <spawn.h>
#include <grp.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. The children get this environment as it is, except
// in runProgram, which edits a copy.
extern char** environ;

namespace halvorin::render::test {

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "render-test.XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and
    // afterwards pattern is the real path. The folder is open to its owner only.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    folder = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so tests could not compare the list without this.
    std::sort(names.begin(), names.end());
    return names;
}

void writeSound(const std::string& path, const Sound& sound)
{
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    info.format = sound.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // Set before any samples are written, because the mark belongs to the file's header.
    if (sound.bFormatFlag)
        sf_command(file, SFC_WAVEX_SET_AMBISONIC, nullptr, SF_AMBISONIC_B_FORMAT);
    const sf_count_t written = sf_writef_float(file, sound.samples.data(), sound.frames());
    // Closed before the count is checked, so the throw below leaks no handle.
    sf_close(file);
    if (written != sound.frames())
        throw std::runtime_error("short write to " + path);
}

Sound readSound(const std::string& path)
{
    // libsndfile wants the format field zero when it opens a file for reading, then fills in the
    // rest from the header.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    Sound sound;
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    sound.format = info.format;
    sound.bFormatFlag = sf_command(file, SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
    // libsndfile counts frames, the vector counts single values: 100 frames of 4 channels need 400
    // floats.
    sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    if (got != info.frames)
        throw std::runtime_error("short read from " + path);
    return sound;
}

std::vector<float> testSignal(std::int64_t frames, int channels, std::uint32_t seed)
{
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run and depends
    // on the seed alone. One sequence runs through the interleaved samples, which is why the
    // channels differ.
    std::uint32_t state = seed * 2654435761u + 1u;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, and dividing by 2^24 gives 0 up to just below 1.
        // With seed 0 the first state is 1015568748, shifted 3967065, which gives about 0.2365 -
        // 0.5 = -0.2635.
        sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return samples;
}

int lineCount(const std::string& text)
{
    // Text after the last newline is not counted: "a\nb" gives 1.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

Sound ambixSound(std::int64_t frames, int rate, std::uint32_t seed)
{
    // The format stays at Sound's default of float WAV, so writing and reading back does not round
    // the samples.
    Sound sound;
    sound.sampleRate = rate;
    sound.channels = 4;
    sound.samples = testSignal(frames, 4, seed);
    return sound;
}

// A path that cannot be opened gives an empty string, the same as an empty file.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete on return. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    return ::stat(path.c_str(), &status) == 0;
}

namespace {

// Strings and the NULL-terminated array of pointers into them, as
// posix_spawn takes its arguments and environment.
class StringArray {
public:
    explicit StringArray(std::vector<std::string> strings) : text(std::move(strings))
    {
        // The pointers are taken only once text has its final size; adding or changing strings
        // later could leave them dangling.
        for (std::string& entry : text)
            pointers.push_back(entry.data());
        pointers.push_back(nullptr);
    }
    // A copy's pointers would still lead into the original's strings.
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;

    char** data() { return pointers.data(); }

private:
    std::vector<std::string> text;
    std::vector<char*> pointers;
};

std::vector<std::string> commandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> commandLine = {program};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    return commandLine;
}

std::vector<std::string> toolCommandLine(const std::vector<std::string>& arguments)
{
    std::vector<std::string> commandLine = {HALVORIN_RENDER_BINARY};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    return commandLine;
}

// The files are read only after the child has ended, so what it wrote is all there. The folder
// holding them must outlive this call, which the callers ensure by keeping it as a local.
ToolRun finishedRun(pid_t child, const std::string& outPath, const std::string& errPath)
{
    int status = 0;
    // A signal to the test process can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for the tool: ") + std::strerror(errno));
    }
    ToolRun run;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

} // namespace

ToolRun runTool(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    return runProgram(HALVORIN_RENDER_BINARY, arguments, environment);
}

ToolRun runToolOnTerminal(const std::vector<std::string>& arguments, int columns)
{
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("cannot open a terminal: ") + std::strerror(errno));
    // Built before the fork, so that the child has no memory to allocate between fork and exec.
    StringArray argv(toolCommandLine(arguments));
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        // The new session detaches the child from the test's own terminal. Stdout goes to
        // /dev/null, so out stays empty in the result and only stderr reaches the terminal.
        if (::setsid() < 0 || ::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(devNull, STDOUT_FILENO) < 0 ||
            ::dup2(slave, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execve(argv.data()[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(slave);
    std::string received;
    char buffer[4096];
    // Reading comes before waiting, because a terminal buffers little and a child with much to say
    // would block. The parent's slave end must be closed by now, or the read would never report
    // the end.
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0)
            received.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break; // EIO once the child has closed its side
    }
    ::close(master);
    if (child < 0)
        throw std::runtime_error(std::string("cannot run the tool: ") + std::strerror(errno));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ToolRun run;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    run.err = received;
    return run;
}

ToolRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment)
{
    ScratchFolder capture;
    const std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");

    std::map<std::string, std::string> variables;
    // Split at the first equals sign, so "A=b=c" becomes A with the value "b=c". The map then lets
    // the caller's values replace inherited ones without duplicates.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> environmentText;
    for (const auto& [name, value] : variables)
        environmentText.push_back(name + "=" + value);
    StringArray envp(std::move(environmentText));
    StringArray argv(commandLine(program, arguments));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, argv.data()[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno.
    if (error != 0)
        throw std::runtime_error(std::string("cannot run the tool: ") + std::strerror(error));
    return finishedRun(child, outPath, errPath);
}

std::string copyReachable(const std::string& file, const ScratchFolder& folder)
{
    const std::string copy = folder.file(std::filesystem::path(file).filename().string());
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    // chmod is not subject to the umask, unlike the mode given when a file is created. The folder
    // needs it too, since mkdtemp closes it to others.
    if (::chmod(copy.c_str(), 0755) != 0 || ::chmod(folder.path().c_str(), 0755) != 0)
        throw std::runtime_error("cannot open " + copy + " to other users");
    return copy;
}

ToolRun runToolAsUser(unsigned userId, unsigned groupId, const std::vector<std::string>& arguments)
{
    // The other user may not be able to enter the build tree (a checkout in
    // root's home, or in a folder made by mktemp -d, is closed to others), so
    // it runs a copy of the tool from a folder it can reach.
    ScratchFolder capture;
    const std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");
    const std::string tool = copyReachable(HALVORIN_RENDER_BINARY, capture);
    std::vector<std::string> commandLine = {tool};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    StringArray argv(commandLine);
    // Opened before the switch of user, so the other user needs no right to these files.
    // Close-on-exec drops the original descriptors, while the dup2 copies stay open in the tool.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0)
        throw std::runtime_error("cannot capture the tool's output");
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
            ::setgroups(0, nullptr) != 0 || ::setgid(groupId) != 0 || ::setuid(userId) != 0)
            ::_exit(126);
        ::execve(argv.data()[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (child < 0)
        throw std::runtime_error(std::string("cannot run the tool: ") + std::strerror(errno));
    return finishedRun(child, outPath, errPath);
}

int startTool(const std::vector<std::string>& arguments)
{
    StringArray argv(toolCommandLine(arguments));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, argv.data()[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot run the tool: ") + std::strerror(error));
    // The caller has to wait for this process id; nothing here does.
    return child;
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& samples)
{
    std::vector<std::uint32_t> bits(samples.size());
    // Copying the bytes keeps each pattern as stored, so 1.0f becomes 0x3F800000.
    std::memcpy(bits.data(), samples.data(), samples.size() * sizeof(float));
    return bits;
}

} // namespace halvorin::render::test
