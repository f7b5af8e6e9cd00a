#pragma once

#include "AEffect.h"

#include <cstddef>

// The base of an effect object: holds the host callback, the rates and counts
// the host negotiates and the AEffect record handed to the host, and routes
// the record's entries and the dispatcher's requests to virtual operations.
//
// The record's entries and every operation below are noexcept: no exception
// may cross into the host. Only construction may throw (std::bad_alloc), and
// the entry point catches that.
class AudioEffect {
public:
    AudioEffect(audioMasterCallback callback, VstInt32 programs, VstInt32 parameters);
    virtual ~AudioEffect() = default;

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Effects live in zero-filled storage, so that whatever construction does
    // not set starts at zero. (The language treats storage as indeterminate
    // once construction begins, so members still carry their own initialisers.)
    static void* operator new(std::size_t size);
    static void operator delete(void* storage) noexcept;

    AEffect* getAeffect() noexcept { return &cEffect; }

    // Any host thread, never while a block of this object is processed (the
    // host's own rule); answers the request or forwards it to an operation.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) noexcept;

    // Dispatcher thread: effOpen and effClose; nothing to do by default.
    virtual void open() noexcept {}
    virtual void close() noexcept {}

    // Dispatcher thread: the program number the host selects or reads.
    virtual void setProgram(VstInt32 program) noexcept { curProgram = program; }
    virtual VstInt32 getProgram() noexcept { return curProgram; }
    virtual void setProgramName(char*) noexcept {}
    virtual void getProgramName(char*) noexcept {}

    // Dispatcher thread, any time: the three texts of a parameter.
    virtual void getParameterLabel(VstInt32, char*) noexcept {}
    virtual void getParameterDisplay(VstInt32, char*) noexcept {}
    virtual void getParameterName(VstInt32, char*) noexcept {}

    // Dispatcher thread: stored here only.
    virtual void setSampleRate(float rate) noexcept { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) noexcept { blockSize = size; }

    // Dispatcher thread, while no block is processed: effMainsChanged off / on.
    virtual void suspend() noexcept {}
    virtual void resume() noexcept {}

    // Audio thread: the accumulating, replacing and double-precision entries.
    // By default nothing is written.
    virtual void process(float**, float**, VstInt32) noexcept {}
    virtual void processReplacing(float**, float**, VstInt32) noexcept {}
    virtual void processDoubleReplacing(double**, double**, VstInt32) noexcept {}

    // Any host thread, also while a block is processed.
    virtual void setParameter(VstInt32, float) noexcept {}
    virtual float getParameter(VstInt32) noexcept { return 0.0f; }

protected:
    void setNumInputs(VstInt32 inputs) noexcept { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) noexcept { cEffect.numOutputs = outputs; }
    void setUniqueID(VstInt32 id) noexcept { cEffect.uniqueID = id; }
    void canProcessReplacing(bool state = true) noexcept;

    audioMasterCallback audioMaster = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    AEffect cEffect{};
};
