#pragma once

// Our JACK client for the live tests: it plays a four-channel signal out of
// each of its groups of four output ports and records what comes back into
// the group's four input ports, so that a host in between (jalv running the
// plug-in, or a pass-through client) is heard exactly as JACK delivers it.

#include "PluginHost.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvorin::test {

class PlayRecordClient {
public:
    // Opens a client of exactly this name on the named server (never
    // starting one) with `groups` groups of ports, play_G_C and record_G_C
    // for channel C (0 to 3) of group G, and activates it. error() says why
    // when that failed.
    PlayRecordClient(const std::string& server, const std::string& name, int groups);
    ~PlayRecordClient();
    PlayRecordClient(const PlayRecordClient&) = delete;
    PlayRecordClient& operator=(const PlayRecordClient&) = delete;

    const std::string& error() const { return failure; }
    std::uint32_t sampleRate() const;
    std::uint32_t periodFrames() const;
    bool realtime() const;

    // Waits until a port of this full name is registered on the server.
    bool waitForPort(const std::string& port, std::chrono::milliseconds limit) const;
    // Connects channel c of group `group` to sendTo[c] and receiveFrom[c] to
    // it; an empty name leaves that channel unconnected. Returns an error, or
    // nothing.
    std::string connect(int group, const std::vector<std::string>& sendTo,
                        const std::vector<std::string>& receiveFrom);

    // From the next period on, plays `signal` once into every group, then
    // silence, and records `recordFrames` frames of each group's inputs from
    // that same period on. Call once.
    void playOnce(const AudioBlock& signal, std::int32_t recordFrames);
    // Waits until the recording is complete.
    bool waitUntilRecorded(std::chrono::milliseconds limit) const;
    const AudioBlock& recording(int group) const { return recordings[static_cast<std::size_t>(group)]; }

    // From the next period on, plays `signal` over and over into every group
    // and counts, for each group, the frames in which any input is not zero.
    // Call once.
    void playInALoop(const AudioBlock& signal);
    std::int64_t framesHeard(int group) const;
    std::int64_t framesPlayed() const { return position.load(std::memory_order_relaxed); }

    // The xruns the server has reported since the client was activated, and
    // its DSP load now (in percent).
    int xruns() const { return xrunCount.load(std::memory_order_relaxed); }
    float dspLoad() const;

private:
    enum class Mode { Silent, Once, Loop };

    static int processCallback(jack_nframes_t frames, void* self);
    static int xrunCallback(void* self);
    void process(jack_nframes_t frames);
    void start(Mode mode, const AudioBlock& signal);

    jack_client_t* client = nullptr;
    std::string failure;
    std::vector<jack_port_t*> playPorts;   // group * 4 + channel
    std::vector<jack_port_t*> recordPorts; // the same
    AudioBlock signal{0};
    std::vector<AudioBlock> recordings;
    std::int32_t recordFrames = 0;
    std::unique_ptr<std::atomic<std::int64_t>[]> heard;
    std::atomic<Mode> mode{Mode::Silent};
    std::atomic<std::int64_t> position{0};
    std::atomic<bool> recorded{false};
    std::atomic<int> xrunCount{0};
};

} // namespace halvorin::test
