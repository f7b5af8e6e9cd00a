// The two symbols the library exports; everything else stays hidden.

#include "Halvorin.h"
#include "PluginEntry.h"

#if defined(_WIN32)
#define HALVORIN_EXPORT __declspec(dllexport)
#else
#define HALVORIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" HALVORIN_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    return openPluginEntry<halvorin::Halvorin>(audioMaster);
}

// Older hosts look the entry up as "main". C++ keeps that name for a
// program's own entry, so the symbol gets it through an assembler label.
extern "C" HALVORIN_EXPORT AEffect* legacyPluginMain(audioMasterCallback audioMaster) __asm__("main");

AEffect* legacyPluginMain(audioMasterCallback audioMaster)
{
    return VSTPluginMain(audioMaster);
}
