#pragma once

// A minimal host for the tests: loads the built plug-in library with dlopen
// and drives one effect only through the entry point and the AEffect record.

#include "AEffect.h"
#include "../common/BitsOf.h"
#include "../common/TextQuery.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace halvorin::test {

// The host's parameter numbers, as a host would write them down.
enum HostParameter : VstInt32 {
    kMode, kRoomSize, kDamping, kSpread, kWetLevel, kDryLevel, kReverbMethod,
    kScatterCoefficient, kBackFront, kLeftRight, kDownUp, kParameterCount
};

// A host callback that answers the version request with 2400 and every other
// request with 0.
VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                       void* ptr, float opt);
// A callback that answers 0 to everything: "no host".
VstIntPtr absentHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                             void* ptr, float opt);

// The library's exported entry under `symbol` (loaded once per process).
VstPluginMainProc pluginEntry(const char* symbol = "VSTPluginMain");

// One effect created through VSTPluginMain, closed on destruction.
class PluginInstance {
public:
    PluginInstance();
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return record; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    // Runs a text request on a buffer of kTextMarker bytes and returns the
    // text written; the bytes after its NUL must stay untouched.
    std::string text(VstInt32 opcode, VstInt32 index = 0);

    void set(VstInt32 index, float value) { record->setParameter(record, index, value); }
    float get(VstInt32 index) { return record->getParameter(record, index); }
    std::string display(VstInt32 index) { return text(effGetParamDisplay, index); }

    void suspend() { dispatch(effMainsChanged, 0, 0); }
    void resume() { dispatch(effMainsChanged, 0, 1); }
    // effClose; afterwards the instance no longer holds an effect.
    VstIntPtr close();

private:
    AEffect* record = nullptr;
};

// Four channels of audio and the channel pointer arrays a host passes.
struct AudioBlock {
    explicit AudioBlock(std::int32_t frames, float fill = 0.0f);
    AudioBlock(const AudioBlock& other);
    AudioBlock& operator=(const AudioBlock& other);

    std::int32_t frames;
    std::array<std::vector<float>, 4> channels;
    std::array<float*, 4> pointers;
};

// Deterministic noise in [-0.5, 0.5) on every channel.
AudioBlock noiseBlock(std::int32_t frames, std::uint32_t seed);
// That noise for the first noiseFrames, then silence, so that the tail is
// compared too.
AudioBlock burstThenSilence(std::int32_t noiseFrames, std::int32_t frames, std::uint32_t seed);

// True when both blocks hold the same bit patterns; otherwise the first
// difference is described in `difference`.
bool sameBits(const AudioBlock& a, const AudioBlock& b, std::string* difference = nullptr);
// True when the first frames of every channel are zero (either sign).
bool allZero(const AudioBlock& block, std::int32_t firstFrames);

} // namespace halvorin::test
