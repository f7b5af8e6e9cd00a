#pragma once

namespace halvorin::render {

// How a render runs the plug-in over its audio.
enum class RenderTuning {
    Plugin,   // at the file's rate, as hosts run it: the room scales with the rate
    Resample, // at 44.1 kHz, the rate it is tuned for, the audio converted there and back
};

// The rate the reverb is tuned for.
inline constexpr int kTunedRate = 44100;

} // namespace halvorin::render
