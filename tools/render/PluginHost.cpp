/*
 * Loads a plug-in library, obtains its effect record and passes the host's calls on to it. The
 * constructor opens the library, calls the entry point, checks the record and only then sends
 * effOpen; a failure on the way undoes what was done and throws. Afterwards most requests go
 * through dispatch as opcodes, while parameter values and audio use the record's own function
 * pointers. Rate and block size are meant to be set before resume, and the running flag lets
 * suspend send its opcode only when needed.
 */
#include "PluginHost.h"

#include "LetterCase.h"
#include "ToolError.h"

#include <array>
#include <charconv>
#include <dlfcn.h>

namespace halvorin::render {
namespace {

// The host side of the protocol: the tool is a host of version 2.4 and has
// nothing else to offer a plug-in that asks.
extern "C" VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// dlopen searches the library path for a name without a slash; a user who
// writes --plugin Halvorin2.so means the file in the current folder.
std::string asFilePath(const std::string& path)
{
    return path.find('/') == std::string::npos ? "./" + path : path;
}

VstPluginMainProc entryPoint(void* library)
{
    for (const char* name : {"VSTPluginMain", "main"}) {
        // The current entry name is tried first, and the older one only when it is absent.
        if (void* symbol = ::dlsym(library, name))
            return reinterpret_cast<VstPluginMainProc>(symbol);
    }
    return nullptr;
}

} // namespace

PluginHost::PluginHost(const std::string& libraryPath) : path(libraryPath)
{
    const std::string file = asFilePath(path);
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and not in the
    // middle of a render. RTLD_LOCAL keeps the plug-in's symbols out of the lookup for libraries
    // loaded later.
    library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Reading the error also clears it, so the pointer is fetched once and kept.
        const char* error = ::dlerror();
        std::string reason = error ? error : "unknown reason";
        if (reason.rfind(file + ": ", 0) == 0)
            reason.erase(0, file.size() + 2); // the name is in our message already
        throw failure("cannot load the plug-in " + path + ": " + reason);
    }
    // A constructor that throws never reaches the destructor, so the handler below has to close
    // the effect and unload the library itself.
    try {
        const VstPluginMainProc entry = entryPoint(library);
        if (entry == nullptr)
            throw failure("the plug-in " + path + " has no entry point VSTPluginMain");
        effect = entry(hostCallback);
        if (effect == nullptr)
            throw failure("the plug-in " + path + " answered null: it created no effect");
        if (effect->magic != kEffectMagic) {
            // Setting this to null also keeps the handler from sending effClose through it.
            effect = nullptr; // not a record we may call into
            throw failure("the plug-in " + path + " returned something that is not an effect record");
        }
        if (effect->numInputs != 4 || effect->numOutputs != 4)
            throw failure("the plug-in " + path + " is a " + std::to_string(effect->numInputs) +
                          "-in/" + std::to_string(effect->numOutputs) +
                          "-out effect; a 4-in/4-out effect is expected");
        if ((effect->flags & effFlagsCanReplacing) == 0 || effect->processReplacing == nullptr)
            throw failure("the plug-in " + path + " has no replacing process call");
        dispatch(effOpen);
    } catch (...) {
        // The effect is closed before the library goes, because its dispatcher is code inside that
        // library.
        if (effect != nullptr)
            dispatch(effClose);
        ::dlclose(library);
        throw;
    }
}

PluginHost::~PluginHost()
{
    // Suspend, close, unload: each step needs what the next one takes away.
    suspend();
    dispatch(effClose);
    ::dlclose(library);
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) const
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string PluginHost::queryText(VstInt32 opcode, int index) const
{
    // Far larger than the protocol's 8 characters: plug-ins write more.
    std::array<char, 256> text{};
    // The buffer starts zeroed, so a plug-in that writes nothing gives an empty string. The last
    // byte is reset afterwards in case the text filled the buffer.
    dispatch(opcode, index, 0, text.data());
    text.back() = '\0';
    return text.data();
}

std::string PluginHost::parameterName(int index) const
{
    return queryText(effGetParamName, index);
}

std::string PluginHost::parameterLabel(int index) const
{
    return queryText(effGetParamLabel, index);
}

std::string PluginHost::parameterDisplay(int index) const
{
    return queryText(effGetParamDisplay, index);
}

float PluginHost::parameter(int index) const
{
    return effect->getParameter(effect, index);
}

void PluginHost::setParameter(int index, float value)
{
    effect->setParameter(effect, index, value);
}

std::optional<int> PluginHost::findParameter(const std::string& nameOrIndex) const
{
    int index = -1;
    const char* last = nameOrIndex.data() + nameOrIndex.size();
    const auto [end, error] = std::from_chars(nameOrIndex.data(), last, index);
    // The whole text must be a number to count as an index: "3" is one, "3rd" is looked up as a
    // name. An index out of range, such as "-1", gives nothing and is not tried as a name.
    if (error == std::errc() && end == last && !nameOrIndex.empty())
        return index >= 0 && index < parameterCount() ? std::optional<int>(index) : std::nullopt;
    // Names are asked of the plug-in anew on each search, and the first match wins.
    for (int i = 0; i < parameterCount(); ++i) {
        if (equalIgnoringCase(parameterName(i), nameOrIndex))
            return i;
    }
    return std::nullopt;
}

void PluginHost::setSampleRate(float rate)
{
    // The rate travels in the float argument, whereas the block size below goes in the integer
    // value.
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginHost::setBlockSize(int frames)
{
    dispatch(effSetBlockSize, 0, frames);
}

void PluginHost::resume()
{
    dispatch(effMainsChanged, 0, 1);
    running = true;
}

void PluginHost::suspend()
{
    // Safe to repeat: a second call, or one before any resume, sends the plug-in nothing.
    if (running)
        dispatch(effMainsChanged, 0, 0);
    running = false;
}

void PluginHost::processReplacing(float** inputs, float** outputs, int frames)
{
    effect->processReplacing(effect, inputs, outputs, frames);
}

} // namespace halvorin::render
