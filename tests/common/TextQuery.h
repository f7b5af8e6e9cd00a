#pragma once

#include "AEffect.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace halvorin::test {

// A text request as a host makes it: into a buffer of kTextBufferSize bytes
// pre-filled with kTextMarker, so that the reply shows which bytes the
// plug-in wrote.
inline constexpr std::size_t kTextBufferSize = 256;
inline constexpr char kTextMarker = '\x5a';

struct TextReply {
    VstIntPtr result = 0;
    bool terminated = false;    // a NUL within the buffer
    bool untouched = false;     // the buffer still holds only the marker
    bool restUntouched = false; // every byte after the first NUL is the marker
    std::string text;           // up to the NUL
};

inline TextReply queryText(AEffect* effect, VstInt32 opcode, VstInt32 index = 0)
{
    char buffer[kTextBufferSize];
    std::memset(buffer, kTextMarker, sizeof buffer);
    TextReply reply;
    reply.result = effect->dispatcher(effect, opcode, index, 0, buffer, 0.0f);

    const void* nul = std::memchr(buffer, '\0', sizeof buffer);
    reply.terminated = nul != nullptr;
    reply.untouched = true;
    for (char c : buffer)
        reply.untouched = reply.untouched && c == kTextMarker;
    if (reply.terminated) {
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
        reply.text.assign(buffer, length);
        reply.restUntouched = true;
        for (std::size_t i = length + 1; i < sizeof buffer; ++i)
            reply.restUntouched = reply.restUntouched && buffer[i] == kTextMarker;
    }
    return reply;
}

} // namespace halvorin::test
