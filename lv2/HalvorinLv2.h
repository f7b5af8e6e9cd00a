#pragma once

#include "Ports.h"
#include "ReverbModel.h"

#include <array>
#include <cstdint>

namespace halvorin::lv2 {

// One instance of the LV2 edition: the same reverberation model as the VST2
// effect, driven the same way. By default the model is tuned for 44100 Hz
// whatever rate the host runs at, so both editions sound the same; the
// tuning port can make it follow the host's rate instead. Control ports are
// read at the start of each run and reach the model only when their value
// changed.
//
// Threading, as LV2 defines it: the constructor and destructor run in the
// host's instantiation class, everything else in its audio class (never
// while run is running on the same instance).
class HalvorinLv2 {
public:
    // Reserves delay lines for both tunings at the host's rate. Throws
    // std::bad_alloc when they cannot be had.
    explicit HalvorinLv2(double hostRate);

    void connectPort(std::uint32_t port, void* data) noexcept;
    // Both apply changed controls, then empty the delay lines unless frozen,
    // as suspend and resume do. A control port not connected yet is skipped.
    void activate() noexcept;
    void deactivate() noexcept;
    // Applies changed controls, then processes the block. Allocates nothing,
    // takes no lock, makes no system call.
    void run(std::uint32_t frames) noexcept;

private:
    // The model's block operations rewrite their inputs; LV2 inputs are the
    // host's to keep, so each chunk is copied here first. The guard inside the
    // model works in chunks of this size too.
    static constexpr std::uint32_t kChunkFrames = 1024;

    void applyChangedControls() noexcept;

    ReverbModel model;
    std::array<const float*, kNumAudioChannels> inputs{};
    std::array<float*, kNumAudioChannels> outputs{};
    std::array<const float*, kNumControlPorts> controls{};
    // Each control port's value as last read, so that a port that did not
    // change costs no conversion.
    std::array<float, kNumControlPorts> portValues{};
    // The normalised value each setting holds in the model now.
    std::array<float, kNumControlPorts> applied{};
    const float* tuningControl = nullptr;
    Tuning tuning = Tuning::Fixed44100;
    float inputCopy[kNumAudioChannels][kChunkFrames] = {};
};

} // namespace halvorin::lv2
