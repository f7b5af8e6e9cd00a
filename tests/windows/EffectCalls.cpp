#include "EffectCalls.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {
constexpr std::size_t kTextBufferSize = 256;
constexpr char kMarker = '\x7f';
} // namespace

VstIntPtr answeringHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

TextReply queryText(AEffect* effect, VstInt32 opcode, VstInt32 index)
{
    char buffer[kTextBufferSize];
    std::memset(buffer, kMarker, sizeof buffer);
    TextReply reply;
    reply.result = dispatch(effect, opcode, index, 0, buffer);

    const void* nul = std::memchr(buffer, '\0', sizeof buffer);
    reply.terminated = nul != nullptr;
    reply.untouched = true;
    for (char c : buffer)
        reply.untouched = reply.untouched && c == kMarker;
    if (reply.terminated) {
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
        reply.text.assign(buffer, length);
        reply.restUntouched = true;
        for (std::size_t i = length + 1; i < sizeof buffer; ++i)
            reply.restUntouched = reply.restUntouched && buffer[i] == kMarker;
    }
    return reply;
}

unsigned bitsOf(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}
