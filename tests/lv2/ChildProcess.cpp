#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace halvorin::test {
namespace {

bool replacedHere(const std::string& entry)
{
    for (const char* name : {"LV2_PATH=", "LD_PRELOAD=", "ASAN_OPTIONS="})
        if (entry.rfind(name, 0) == 0)
            return true;
    return false;
}

} // namespace

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

std::vector<std::string> environmentWithBundle()
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!replacedHere(*variable))
            environment.push_back(*variable);
    // The plug-in's own directory first; the system's vocabularies after it,
    // so that the host knows the classes and units the description refers to.
    environment.push_back("LV2_PATH=" HALVORIN_LV2_BUNDLES_DIR ":" HALVORIN_LV2_SYSTEM_DIR);
#ifdef HALVORIN_ASAN_RUNTIME
    // An instrumented plug-in needs the sanitizer's runtime loaded first in a
    // host that is not instrumented. Leaks of the host itself are not ours to
    // report; the plug-in's are checked in-process by the lilv tests.
    environment.push_back("LD_PRELOAD=" HALVORIN_ASAN_RUNTIME);
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    return environment;
}

int runWithBundle(const std::vector<std::string>& command, const std::filesystem::path& output)
{
    std::vector<std::string> environment = environmentWithBundle();
    std::vector<std::string> arguments = command;
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace halvorin::test
