#pragma once

#include "AEffect.h"

#include <string>

// The host side of the record: dispatcher requests and text queries, made the
// way a host makes them.

// Answers the version request as a 2.4 host does, and nothing else.
VstIntPtr answeringHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                        float opt);
// Answers 0 to everything: no host.
VstIntPtr silentHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt);

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f);

// A text request into a 256-byte buffer pre-filled with a marker byte.
struct TextReply {
    VstIntPtr result = 0;
    bool terminated = false;   // a NUL within the buffer
    bool untouched = false;    // the buffer still holds only the marker
    bool restUntouched = false; // every byte after the first NUL is the marker
    std::string text;          // up to the NUL
};
TextReply queryText(AEffect* effect, VstInt32 opcode, VstInt32 index = 0);

// The bit pattern of a float, for exact comparisons and for the logs.
unsigned bitsOf(float value);
