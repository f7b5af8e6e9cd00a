#include "JackServer.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace halvorin::test {
namespace {

// The last lines of a log on one line, for a message that the summary of a
// test run shows.
std::string lastLines(const std::string& text, std::size_t count)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        if (end > begin)
            lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    std::string result;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        result += (result.empty() ? "" : "; ") + lines[i];
    return result.empty() ? "(it said nothing)" : result;
}

// libjack reports every failed attempt to reach the server while it starts.
void ignoreMessage(const char*) {}

// Several servers in one test process get names of their own.
std::atomic<int> serversStarted{0};

} // namespace

JackServer::JackServer(const std::string& jackdPath, const std::filesystem::path& directory, std::uint32_t rate,
                       std::uint32_t period)
    : serverName("halvorin-test-" + std::to_string(getpid()) + "-" + std::to_string(++serversStarted))
{
    if (!std::filesystem::exists(jackdPath)) {
        reason = jackdPath + " is not installed (Debian package jackd2)";
        return;
    }
    jackd = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{jackdPath, "--name", serverName, "-d", "dummy", "-r", std::to_string(rate), "-p",
                                 std::to_string(period)},
        std::vector<std::string>{}, directory / ("jackd-" + serverName + ".log"));
    if (!jackd->started()) {
        reason = "could not run " + jackdPath;
        return;
    }
    // It takes clients once a client can open; a server that cannot run (no
    // permission for its shared memory, say) ends by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    jack_set_error_function(&ignoreMessage);
    struct ReportErrorsAgain {
        ~ReportErrorsAgain() { jack_set_error_function(nullptr); } // libjack's own report
    } reportErrorsAgain;
    for (;;) {
        jack_status_t status{};
        jack_client_t* probe = jack_client_open(
            "halvorin-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
            serverName.c_str());
        if (probe != nullptr) {
            jack_client_close(probe);
            return;
        }
        if (!jackd->running()) {
            reason = "jackd could not start: " + lastLines(jackd->errorText(), 3);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            reason = "jackd took no client within 20 s: " + lastLines(jackd->errorText(), 3);
            jackd->stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

JackServer::~JackServer()
{
    stop();
}

std::vector<std::string> JackServer::clientEnvironment() const
{
    return {"JACK_DEFAULT_SERVER=" + serverName, "JACK_NO_START_SERVER=1"};
}

std::optional<int> JackServer::stop()
{
    if (jackd == nullptr)
        return std::nullopt;
    return jackd->stop(BackgroundProcess::StopRequest::Terminate, std::chrono::seconds(10));
}

} // namespace halvorin::test
