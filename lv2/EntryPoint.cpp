// The library's one exported symbol: the LV2 descriptor. No exception leaves
// these C entries.

#include "HalvorinLv2.h"
#include "PluginIdentity.h"

#include <lv2/core/lv2.h>

#include <new>

namespace halvorin::lv2 {
namespace {

HalvorinLv2* instanceOf(LV2_Handle handle)
{
    return static_cast<HalvorinLv2*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*)
{
    // The host's rate matters only to the tuning that follows it.
    try {
        return new HalvorinLv2(sampleRate);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    instanceOf(handle)->connectPort(port, data);
}

void activate(LV2_Handle handle)
{
    instanceOf(handle)->activate();
}

void run(LV2_Handle handle, uint32_t frames)
{
    instanceOf(handle)->run(frames);
}

void deactivate(LV2_Handle handle)
{
    instanceOf(handle)->deactivate();
}

void cleanup(LV2_Handle handle)
{
    delete instanceOf(handle);
}

const void* extensionData(const char*)
{
    return nullptr;
}

const LV2_Descriptor kDescriptor = {
    kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

} // namespace
} // namespace halvorin::lv2

// LV2_SYMBOL_EXPORT declares it extern "C" and visible.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &halvorin::lv2::kDescriptor : nullptr;
}
