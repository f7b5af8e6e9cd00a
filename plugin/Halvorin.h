#pragma once

#include "AudioEffectX.h"
#include "ParameterHandoff.h"
#include "ReverbModel.h"

#include <cstddef>

namespace halvorin {

// Bytes of the program name, NUL included.
inline constexpr std::size_t kProgramNameCapacity = kVstMaxProgNameLen + 1;

// The effect object a host creates through the entry point: four-channel
// Ambisonic reverb with eleven parameters and one program. It owns the
// reverberation model for its whole life and hands every audio block to it.
//
// Parameter calls may come from any host thread while a block is processed:
// they only publish the value (ParameterHandoff), and the audio thread applies
// what is pending to the model right before the next block, or before suspend
// and resume act. So the model is only ever touched by the thread that
// processes, and readbacks and displays are computed from the published value.
class Halvorin : public AudioEffectX {
public:
    // Throws std::bad_alloc when the model's delay lines cannot be had.
    explicit Halvorin(audioMasterCallback hostCallback);
    ~Halvorin() override = default;

    // Dispatcher thread, while no block is processed: clear the model's delay
    // lines unless it is frozen, after applying pending parameter changes.
    void suspend() noexcept override;
    void resume() noexcept override;

    // Audio thread: apply pending parameter changes, then process the block.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) noexcept override;

    // Any host thread, also while a block is processed.
    void setParameter(VstInt32 index, float value) noexcept override;
    float getParameter(VstInt32 index) noexcept override;

    // Dispatcher thread.
    void setProgramName(char* name) noexcept override;
    void getProgramName(char* name) noexcept override;

    // Any host thread, also while a block is processed.
    void getParameterLabel(VstInt32 index, char* label) noexcept override;
    void getParameterDisplay(VstInt32 index, char* text) noexcept override;
    void getParameterName(VstInt32 index, char* text) noexcept override;

    // Dispatcher thread.
    bool getEffectName(char* name) noexcept override;
    bool getVendorString(char* text) noexcept override;
    bool getProductString(char* text) noexcept override;

private:
    void applyPendingParameters() noexcept;

    ReverbModel model;
    char programName[kProgramNameCapacity] = {};
    ParameterHandoff parameters;
};

} // namespace halvorin
