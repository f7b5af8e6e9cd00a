/*
 * Fixes the binary contract between a host and a plug-in: a record of plain fields and function
 * pointers, plus the numbers passed through it. The entry point type takes the host's callback and
 * returns a pointer to an AEffect. From then on the host calls through the function pointers in
 * that record, each call passing the record back as its first argument, while the plug-in calls
 * the host through the callback. Both directions share one signature, an opcode with untyped
 * arguments, so field offsets and enumerator values must not change.
 */
#pragma once

// The binary plug-in protocol as hosts see it: the types, the record a plug-in
// hands to the host, the flags and the opcodes. Written from the protocol's
// published numbers; only what this plug-in and its test hosts use.

#include <cstddef>
#include <cstdint>

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

// Declared ahead of its definition because the function types below take a pointer to it, and the
// record in turn holds pointers of those types.
struct AEffect;
// Speaker layouts are exchanged by pointer only; this plug-in offers none.
struct VstSpeakerArrangement;

extern "C" {
using audioMasterCallback = VstIntPtr (*)(AEffect*, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect*, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect*, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect*, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect*, VstInt32 index, float value);
using AEffectGetParameterProc = float (*)(AEffect*, VstInt32 index);
using VstPluginMainProc = AEffect* (*)(audioMasterCallback);
}

// Four characters packed into an integer, the first character highest.
constexpr VstInt32 vstFourCharacters(char a, char b, char c, char d)
{
    // Each character goes through unsigned char first, so one with its top bit set is not
    // sign-extended over the bytes above it. The shifts are done unsigned, because 24 places could
    // run into the sign bit of an int.
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// Works out to 0x56737450: 'V' is 0x56 in the top byte and 'P' is 0x50 in the lowest.
inline constexpr VstInt32 kEffectMagic = vstFourCharacters('V', 's', 't', 'P');

#pragma pack(push, 8)
// Member order and widths are the contract, so nothing may be inserted, reordered or resized. The
// explicit packing of 8 keeps a different compiler packing setting from moving the fields.
struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    // Pointer-sized, so it must start on a multiple of 8: flags ends at byte 60 and four bytes of
    // padding follow.
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Fills the record from byte 136 to its full 192 bytes.
    char future[56];
};
#pragma pack(pop)

static_assert(sizeof(void*) == 8, "the record layout below is the 64-bit one");
// The size alone would not notice two fields of equal width changing places, so the offsets of
// selected fields are pinned as well.
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);

// Each value is a single bit, so several can be combined with a bitwise or in AEffect::flags.
enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1,
    effFlagsCanReplacing = 16,
    effFlagsProgramChunks = 32,
    effFlagsIsSynth = 256,
    effFlagsNoSoundInStop = 512,
    effFlagsCanDoubleReplacing = 4096,
};

// Host to plug-in, through the dispatcher.
enum AEffectOpcodes : VstInt32 {
    // The numbering has gaps, for example from 8 to 10 and from 15 to 19, so each enumerator
    // states its value instead of counting on from the one before.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effGetProgramNameIndexed = 29,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effGetCurrentMidiProgram = 63,
    effGetSpeakerArrangement = 69,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetProcessPrecision = 77,
};

// Plug-in to host, through the host callback.
enum AudioMasterOpcodes : VstInt32 {
    // These numbers overlap the dispatcher's: 0 is effOpen towards the plug-in but
    // audioMasterAutomate towards the host, so an opcode has meaning only together with its
    // direction.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
};

// Text capacities the protocol names, without the terminating NUL.
inline constexpr int kVstMaxProgNameLen = 24;
// A buffer for a full text of this length needs 9 bytes, the ninth for the NUL.
inline constexpr int kVstMaxParamStrLen = 8;
inline constexpr int kVstMaxEffectNameLen = 32;
inline constexpr int kVstMaxVendorStrLen = 64;
inline constexpr int kVstMaxProductStrLen = 64;

inline constexpr VstInt32 kVstVersion = 2400;
