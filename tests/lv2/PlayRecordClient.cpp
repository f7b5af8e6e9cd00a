/*
 * Plays a signal into a JACK graph and records or counts what comes back, in groups of four output
 * and four input ports. The constructor registers the ports and activates the client, connect()
 * wires a group, and playOnce() or playInALoop() hands a signal to the process callback on JACK's
 * audio thread. The two threads share atomics for mode, position and results; the signal and the
 * recordings are plain data, ordered by the stores to mode and recorded. A constructor that fails
 * leaves its reason in failure, and the other methods need a client that opened.
 */
#include "PlayRecordClient.h"

#include <thread>

namespace halvorin::test {
namespace {

constexpr std::size_t kChannels = 4;

// Group 0, channel 3 of the outputs becomes "play_0_3".
std::string portName(const char* kind, int group, std::size_t channel)
{
    return std::string(kind) + "_" + std::to_string(group) + "_" + std::to_string(channel);
}

} // namespace

PlayRecordClient::PlayRecordClient(const std::string& server, const std::string& name, int groups)
    : heard(new std::atomic<std::int64_t>[static_cast<std::size_t>(groups)])
{
    // The array form of new above need not set the counters to zero.
    for (int g = 0; g < groups; ++g)
        heard[static_cast<std::size_t>(g)].store(0);
    jack_status_t status{};
    // The exact name is demanded because JACK would otherwise rename a client whose name is taken,
    // and its ports would then have other full names.
    client = jack_client_open(name.c_str(),
                              static_cast<jack_options_t>(JackNoStartServer | JackUseExactName | JackServerName),
                              &status, server.c_str());
    if (client == nullptr) {
        failure = "no connection to the JACK server " + server + " (status 0x" + std::to_string(status) + ")";
        return;
    }
    for (int g = 0; g < groups; ++g)
        for (std::size_t c = 0; c < kChannels; ++c) {
            // Ports are stored group by group, so group 2, channel 1 is at 2 * 4 + 1 = 9.
            // connect() and process() rely on this order.
            playPorts.push_back(jack_port_register(client, portName("play", g, c).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                   JackPortIsOutput, 0));
            recordPorts.push_back(jack_port_register(client, portName("record", g, c).c_str(),
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            if (playPorts.back() == nullptr || recordPorts.back() == nullptr) {
                failure = "could not register the client's ports";
                return;
            }
        }
    // Callbacks have to be set before activation, and the port lists must be complete by then, as
    // the audio thread reads them from that moment on.
    jack_set_process_callback(client, &PlayRecordClient::processCallback, this);
    jack_set_xrun_callback(client, &PlayRecordClient::xrunCallback, this);
    if (jack_activate(client) != 0)
        failure = "could not activate the client";
}

PlayRecordClient::~PlayRecordClient()
{
    // Closing the client ends the callbacks before the buffers they use are destroyed.
    if (client != nullptr)
        jack_client_close(client);
}

std::uint32_t PlayRecordClient::sampleRate() const
{
    return jack_get_sample_rate(client);
}

std::uint32_t PlayRecordClient::periodFrames() const
{
    return jack_get_buffer_size(client);
}

bool PlayRecordClient::realtime() const
{
    return jack_is_realtime(client) != 0;
}

// JACK's running estimate in percent for the whole server, not for this client alone.
float PlayRecordClient::dspLoad() const
{
    return jack_cpu_load(client);
}

// Polls for a port by its full name, client name included. It looks before it checks the time, so
// even a limit of zero gets one look.
bool PlayRecordClient::waitForPort(const std::string& port, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (jack_port_by_name(client, port.c_str()) == nullptr) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Connects one group and returns an empty string, or a message at the first failure; connections
// made before that stay. A missing or empty name leaves its channel unconnected. An existing
// connection counts as a failure too, because jack_connect reports it with a nonzero result.
std::string PlayRecordClient::connect(int group, const std::vector<std::string>& sendTo,
                                      const std::vector<std::string>& receiveFrom)
{
    for (std::size_t c = 0; c < kChannels; ++c) {
        const std::size_t port = static_cast<std::size_t>(group) * kChannels + c;
        if (c < sendTo.size() && !sendTo[c].empty() &&
            jack_connect(client, jack_port_name(playPorts[port]), sendTo[c].c_str()) != 0)
            return std::string("could not connect ") + jack_port_name(playPorts[port]) + " to " + sendTo[c];
        if (c < receiveFrom.size() && !receiveFrom[c].empty() &&
            jack_connect(client, receiveFrom[c].c_str(), jack_port_name(recordPorts[port])) != 0)
            return "could not connect " + receiveFrom[c] + " to " + jack_port_name(recordPorts[port]);
    }
    return {};
}

// The signal is copied without a lock, so the callback must still be in Silent mode when this is
// called.
void PlayRecordClient::start(Mode newMode, const AudioBlock& newSignal)
{
    signal = newSignal;
    // The callback reads what is set up here only after it sees the new mode.
    mode.store(newMode, std::memory_order_release);
}

void PlayRecordClient::playOnce(const AudioBlock& newSignal, std::int32_t frames)
{
    recordFrames = frames;
    // One block per group, allocated here so that the audio thread never has to; eight record
    // ports make two groups. This must come before start(), which lets the callback write into
    // them.
    recordings.assign(recordPorts.size() / kChannels, AudioBlock(frames));
    start(Mode::Once, newSignal);
}

bool PlayRecordClient::waitUntilRecorded(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Pairs with the release store in process(): once this reads true, the recordings are complete
    // and the callback writes to them no more. After a timeout they may still be changing.
    while (!recorded.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void PlayRecordClient::playInALoop(const AudioBlock& newSignal)
{
    start(Mode::Loop, newSignal);
}

// Counts the frames in Loop mode in which at least one of the group's four inputs was not zero.
std::int64_t PlayRecordClient::framesHeard(int group) const
{
    return heard[static_cast<std::size_t>(group)].load(std::memory_order_relaxed);
}

// JACK takes a plain function, so the object comes back through the pointer given at registration.
// A nonzero result would take the client out of the graph.
int PlayRecordClient::processCallback(jack_nframes_t frames, void* self)
{
    static_cast<PlayRecordClient*>(self)->process(frames);
    return 0;
}

int PlayRecordClient::xrunCallback(void* self)
{
    static_cast<PlayRecordClient*>(self)->xrunCount.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// The audio thread: it only copies samples between preallocated buffers.
void PlayRecordClient::process(jack_nframes_t frames)
{
    // Read once, so that a whole period runs in one mode even if start() is called meanwhile.
    const Mode current = mode.load(std::memory_order_acquire);
    const std::size_t groups = playPorts.size() / kChannels;
    const std::int64_t start = position.load(std::memory_order_relaxed);
    for (std::size_t g = 0; g < groups; ++g) {
        std::int64_t heardHere = 0;
        float* in[kChannels];
        for (std::size_t c = 0; c < kChannels; ++c) {
            auto* out = static_cast<float*>(jack_port_get_buffer(playPorts[g * kChannels + c], frames));
            in[c] = static_cast<float*>(jack_port_get_buffer(recordPorts[g * kChannels + c], frames));
            for (jack_nframes_t i = 0; i < frames; ++i) {
                const std::int64_t frame = start + i;
                // Zeros are written in Silent mode and after the end of a signal played once,
                // since JACK does not clear output buffers. Recording goes on through that silence
                // and so catches a tail. A loop wraps around: with 1000 frames, frame 2300 plays
                // sample 300, so the signal must not be empty.
                float sample = 0.0f;
                if (current == Mode::Once && frame < signal.frames)
                    sample = signal.channels[c][static_cast<std::size_t>(frame)];
                else if (current == Mode::Loop)
                    sample = signal.channels[c][static_cast<std::size_t>(frame % signal.frames)];
                out[i] = sample;
                if (current == Mode::Once && frame < recordFrames)
                    recordings[g].channels[c][static_cast<std::size_t>(frame)] = in[c][i];
            }
        }
        // Needs the buffers of all four channels, so it follows the channel loop. A frame counts
        // once however many channels carry sound.
        if (current == Mode::Loop) {
            for (jack_nframes_t i = 0; i < frames; ++i)
                if (in[0][i] != 0.0f || in[1][i] != 0.0f || in[2][i] != 0.0f || in[3][i] != 0.0f)
                    ++heardHere;
            heard[g].fetch_add(heardHere, std::memory_order_relaxed);
        }
    }
    // The position stands still while silent, so the first signal starts at its frame 0.
    if (current == Mode::Silent)
        return;
    position.store(start + frames, std::memory_order_relaxed);
    // With 1000 frames to record, a period of 256 that starts at 896 stores its first 104 frames,
    // reaches 1152 and sets the flag. The release makes the samples visible to the waiting thread.
    if (current == Mode::Once && start + frames >= recordFrames)
        recorded.store(true, std::memory_order_release);
}

} // namespace halvorin::test
