#pragma once

// A JACK server of the test's own: jackd with its dummy back end (no sound
// card), under a name no other server has, so that it can neither meet nor
// disturb a server a user or another test runs.

#include "BackgroundProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::test {

class JackServer {
public:
    // Starts jackd (a path) at `rate` Hz with periods of `period` frames,
    // its output in `directory`/jackd-NAME.log, and waits until it takes a
    // client. Where that fails, unavailable() says why and nothing runs.
    JackServer(const std::string& jackd, const std::filesystem::path& directory, std::uint32_t rate,
               std::uint32_t period);
    // Stops the server.
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const std::string& unavailable() const { return reason; }
    const std::string& name() const { return serverName; }
    // NAME=VALUE entries for a JACK program started by the test: they point
    // it at this server and keep it from starting one of its own.
    std::vector<std::string> clientEnvironment() const;
    // Stops the server (SIGTERM, the way it shuts down cleanly) and returns
    // its exit status.
    std::optional<int> stop();

private:
    std::string serverName;
    std::string reason;
    std::unique_ptr<BackgroundProcess> jackd;
};

} // namespace halvorin::test
