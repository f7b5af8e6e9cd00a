#pragma once

#include "AEffect.h"
#include "BitsOf.h"
#include "TextQuery.h"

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

using halvorin::test::bitsOf;
using halvorin::test::queryText;
using halvorin::test::TextReply;
