#pragma once

#include "AudioEffect.h"

// The second layer of the base: the identity texts and the later protocol
// version's requests, answered with fixed values where the effect has nothing
// of its own to say.
class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) noexcept override;

    // Dispatcher thread: write the text and answer true, or answer false
    // having written nothing.
    virtual bool getEffectName(char*) noexcept { return false; }
    virtual bool getVendorString(char*) noexcept { return false; }
    virtual bool getProductString(char*) noexcept { return false; }
};
