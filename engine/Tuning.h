#pragma once

namespace halvorin {

// The rate the network's delays and damping were designed at.
inline constexpr float kDesignRate = 44100.0f;
// Above this a host rate is taken for a mistake and not followed.
inline constexpr float kHighestFollowedRate = 1536000.0f;

// How the network is tuned at the host's rate.
enum class Tuning {
    // The delays counted in samples of 44.1 kHz at every rate, as the VST2
    // effect always runs: at other rates the room scales with the rate.
    Fixed44100,
    // The delays in seconds and the damping's loss per octave band of
    // 44.1 kHz, at the host's rate: the same room at every rate.
    FollowHostRate,
};

} // namespace halvorin
