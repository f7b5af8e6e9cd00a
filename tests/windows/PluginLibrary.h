#pragma once

#include "AEffect.h"

#include <string>

// A plug-in library loaded at run time: LoadLibrary/GetProcAddress on Windows,
// dlopen/dlsym elsewhere. The host reaches the plug-in only through the entry
// points it looks up here and the AEffect record they return.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool isLoaded() const { return handle != nullptr; }
    // Why loading failed, as the system put it.
    const std::string& error() const { return loadError; }

    // The exported entry point of that name, or null.
    VstPluginMainProc entryPoint(const char* name) const;

private:
    void* handle = nullptr;
    std::string loadError;
};
