#include "DirectHost.h"

#include "AEffect.h"

#include <algorithm>
#include <array>
#include <dlfcn.h>
#include <stdexcept>

namespace halvorin::render::test {
namespace {

extern "C" VstIntPtr directHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class Loaded {
public:
    explicit Loaded(const std::string& library)
    {
        handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error("dlopen failed: " + std::string(::dlerror()));
        const auto entry = reinterpret_cast<VstPluginMainProc>(::dlsym(handle, "VSTPluginMain"));
        effect = entry ? entry(directHostCallback) : nullptr;
        if (effect == nullptr)
            throw std::runtime_error("no effect from " + library);
        dispatch(effOpen);
    }
    ~Loaded()
    {
        dispatch(effClose);
        ::dlclose(handle);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode, int index)
    {
        std::array<char, 256> buffer{};
        dispatch(opcode, index, 0, buffer.data());
        return buffer.data();
    }

    void* handle = nullptr;
    AEffect* effect = nullptr;
};

} // namespace

std::vector<float> renderDirectly(const std::string& library, const std::vector<float>& input,
                                  int sampleRate, int blockSize, const IndexedSettings& settings)
{
    Loaded plugin(library);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    plugin.dispatch(effSetBlockSize, 0, blockSize);
    plugin.dispatch(effMainsChanged, 0, 1);
    for (const auto& [index, value] : settings)
        plugin.effect->setParameter(plugin.effect, index, value);

    const std::size_t frames = input.size() / 4;
    const std::size_t block = static_cast<std::size_t>(blockSize);
    std::vector<float> output(input.size());
    std::vector<float> in(4 * block), out(4 * block);
    for (std::size_t start = 0; start < frames; start += block) {
        const std::size_t n = std::min(block, frames - start);
        float* inputs[4];
        float* outputs[4];
        for (std::size_t c = 0; c < 4; ++c) {
            inputs[c] = in.data() + c * block;
            outputs[c] = out.data() + c * block;
            for (std::size_t i = 0; i < n; ++i)
                inputs[c][i] = input[4 * (start + i) + c];
        }
        plugin.effect->processReplacing(plugin.effect, inputs, outputs, static_cast<VstInt32>(n));
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t i = 0; i < n; ++i)
                output[4 * (start + i) + c] = outputs[c][i];
    }
    plugin.dispatch(effMainsChanged, 0, 0);
    return output;
}

std::vector<ParameterReport> parametersOf(const std::string& library, const IndexedSettings& settings)
{
    Loaded plugin(library);
    for (const auto& [index, value] : settings)
        plugin.effect->setParameter(plugin.effect, index, value);
    std::vector<ParameterReport> reports;
    for (int i = 0; i < plugin.effect->numParams; ++i)
        reports.push_back({plugin.text(effGetParamName, i), plugin.text(effGetParamLabel, i),
                           plugin.text(effGetParamDisplay, i),
                           plugin.effect->getParameter(plugin.effect, i)});
    return reports;
}

} // namespace halvorin::render::test
