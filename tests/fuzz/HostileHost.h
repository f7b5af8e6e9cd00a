#pragma once

#include "AEffect.h"
#include "FuzzInput.h"

// A host that does anything the protocol lets a host do, in any order the
// fuzzer's bytes choose: it creates effects through the entry point, sends
// every dispatcher opcode with odd arguments, sets and reads parameters with
// any index and any float, asks for texts, processes blocks of any sample bit
// patterns, suspends, resumes and closes. It touches the plug-in only through
// VSTPluginMain and the AEffect record, and never uses a record after
// effClose. A failed check prints what went wrong and aborts, which the
// fuzzer reports as a crash.
class HostileHost {
public:
    explicit HostileHost(FuzzInput& input) : input(input) {}
    ~HostileHost();

    HostileHost(const HostileHost&) = delete;
    HostileHost& operator=(const HostileHost&) = delete;

    // Plays the whole input, then closes whatever effect is still open.
    void run();

private:
    void openEffect();
    void closeEffect(VstInt32 index, VstIntPtr value, float opt);

    void dispatchAnything();
    void queryText();
    void setParameter();
    void getParameter();
    void mainsChanged();
    void processBlock(bool accumulating);
    void processDoubleBlock();

    VstInt32 chooseIndex();
    VstInt32 chooseFrames();
    float chooseParameterValue();

    FuzzInput& input;
    AEffect* effect = nullptr;
    int effectsOpened = 0;
    // Whether every sample this effect was given so far (inputs, and what the
    // accumulating form adds to) was finite and below 10 in magnitude. While
    // it holds, every output sample must be finite.
    bool inputsSane = true;
};
