/*
 * Fills in the C record that a host calls and turns those calls into virtual calls on the C++
 * object that contains the record. The object pointer stored in the record leads each entry back
 * to its object, so a derived class changes behaviour by overriding alone. Audio and parameter
 * calls have entries of their own; other requests arrive as opcodes at dispatcher. effClose
 * destroys the object together with the record inside it, so it has to be the last call.
 */
#include "AudioEffect.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

AudioEffect* effectOf(AEffect* effect) noexcept
{
    // The cast has to name the type that was stored: the constructor puts in `this` as an
    // AudioEffect*, not as a pointer to the derived class.
    return static_cast<AudioEffect*>(effect->object);
}

} // namespace

// The record's entries: C functions that hand each call to the object.
extern "C" {

static VstIntPtr dispatchEntry(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                               void* ptr, float opt) noexcept
{
    return effectOf(effect)->dispatcher(opcode, index, value, ptr, opt);
}

static void processEntry(AEffect* effect, float** inputs, float** outputs,
                         VstInt32 sampleFrames) noexcept
{
    effectOf(effect)->process(inputs, outputs, sampleFrames);
}

static void processReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                  VstInt32 sampleFrames) noexcept
{
    effectOf(effect)->processReplacing(inputs, outputs, sampleFrames);
}

static void processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                        VstInt32 sampleFrames) noexcept
{
    effectOf(effect)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

static void setParameterEntry(AEffect* effect, VstInt32 index, float value) noexcept
{
    effectOf(effect)->setParameter(index, value);
}

static float getParameterEntry(AEffect* effect, VstInt32 index) noexcept
{
    return effectOf(effect)->getParameter(index);
}

} // extern "C"

AudioEffect::AudioEffect(audioMasterCallback callback, VstInt32 programs, VstInt32 parameters)
    : audioMaster(callback), numPrograms(programs), numParams(parameters)
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    // The same count bounds effSetProgram in dispatcher, so the limit told to the host is the one
    // enforced there.
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // Starting values; a derived class can replace them through setNumInputs and setNumOutputs.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    // The effect's own version, part of its fixed identity that hosts keep
    // in sessions; the project's release version does not change it.
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

void* AudioEffect::operator new(std::size_t size)
{
    void* storage = ::operator new(size);
    std::memset(storage, 0, size);
    return storage;
}

void AudioEffect::operator delete(void* storage) noexcept
{
    ::operator delete(storage);
}

// The constructor installs the replacing entry in any case; this bit is what announces it to the
// host. The other flags keep their values.
void AudioEffect::canProcessReplacing(bool state) noexcept
{
    if (state)
        cEffect.flags |= effFlagsCanReplacing;
    else
        cEffect.flags &= ~effFlagsCanReplacing;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) noexcept
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    // close() runs first, while the derived object is still whole. The delete then goes through
    // the virtual destructor, and needs an object that was made with new.
    case effClose:
        close();
        delete this; // the record goes with the object: nothing may touch it now
        return 1;
    case effSetProgram:
        // Tested at full width before the cast: where value has 64 bits, 4294967296 would
        // otherwise narrow to program 0.
        if (value < numPrograms && value >= INT32_MIN)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effIdentify:
        return vstFourCharacters('N', 'v', 'E', 'f');
    default:
        return 0;
    }
}
