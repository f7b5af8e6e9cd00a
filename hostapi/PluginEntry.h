#pragma once

#include "AEffect.h"

// The entry protocol behind the exported entry point: ask the host for its
// protocol version (0 means there is no host to serve), create the effect
// object and hand over its record. Null when there is no host or the object
// cannot be had; in that case nothing of it stays allocated, and no exception
// leaves this function.
template <class Effect>
AEffect* openPluginEntry(audioMasterCallback audioMaster) noexcept
{
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try {
        return (new Effect(audioMaster))->getAeffect();
    } catch (...) {
        return nullptr; // the new-expression has already released the storage
    }
}
