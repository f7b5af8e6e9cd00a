/*
 * Answers the later protocol requests and passes every other opcode on to AudioEffect::dispatcher,
 * whose own default is 0. The text requests turn the bool of a virtual getter into 1 or 0, so a
 * derived class supplies a name by overriding the getter alone.
 */
#include "AudioEffectX.h"

namespace {

// The host passes the addresses of its input and output arrangement
// pointers; this effect has no arrangement to offer for either.
void clearSpeakerArrangement(void* address) noexcept
{
    if (address != nullptr)
        *static_cast<VstSpeakerArrangement**>(address) = nullptr;
}

} // namespace

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) noexcept
{
    switch (opcode) {
    case effCanBeAutomated:
        return 1;
    case effGetEffectName:
        return getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
        return kVstVersion;
    case effGetCurrentMidiProgram:
        return -1;
    case effSetTotalSampleToProcess:
        return value;
    case effGetSpeakerArrangement:
        // Of the two addresses, one arrives as an integer in value and the other in ptr.
        clearSpeakerArrangement(reinterpret_cast<void*>(value));
        clearSpeakerArrangement(ptr);
        return 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}
