#pragma once

#include "AEffect.h"

#include <optional>
#include <string>

namespace halvorin::render {

// One effect of a plug-in library, loaded the way a host loads it: dlopen,
// the entry point VSTPluginMain (or the older name main) called with our
// host callback, the record checked, then effOpen. Only a 4-in/4-out effect
// with the replacing process call is accepted. Destruction suspends the
// effect if it runs, closes it and unloads the library.
class PluginHost {
public:
    // Throws a failure when the library does not load, has no entry point,
    // answers null, hands back something that is not an effect record, or is
    // not a 4-in/4-out effect with replacing processing.
    explicit PluginHost(const std::string& libraryPath);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    VstInt32 uniqueId() const { return effect->uniqueID; }
    int parameterCount() const { return effect->numParams; }
    std::string parameterName(int index) const;
    std::string parameterLabel(int index) const;
    std::string parameterDisplay(int index) const;
    float parameter(int index) const;
    void setParameter(int index, float value);

    // The index of a parameter given by its name (letter case ignored) or by
    // its index written in decimal; nothing when the plug-in has none such.
    std::optional<int> findParameter(const std::string& nameOrIndex) const;

    void setSampleRate(float rate);
    void setBlockSize(int frames);
    void resume();
    void suspend();
    // The replacing process call: overwrites outputs, may rewrite inputs.
    void processReplacing(float** inputs, float** outputs, int frames);

private:
    std::string queryText(VstInt32 opcode, int index) const;
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;

    std::string path;
    void* library = nullptr;
    AEffect* effect = nullptr;
    bool running = false;
};

} // namespace halvorin::render
