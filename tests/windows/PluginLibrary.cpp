/*
 * Loads a shared library on construction, looks up its exports by name and unloads it on
 * destruction, through either the Windows calls or dlopen. A failed load leaves a null handle and
 * a message, and lookups then return null. Pointers from entryPoint are good only while the object
 * lives.
 */
#include "PluginLibrary.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32

PluginLibrary::PluginLibrary(const std::string& path)
{
    handle = LoadLibraryA(path.c_str());
    if (handle == nullptr)
        loadError = "LoadLibrary failed with error " + std::to_string(GetLastError());
}

PluginLibrary::~PluginLibrary()
{
    if (handle != nullptr)
        FreeLibrary(static_cast<HMODULE>(handle));
}

VstPluginMainProc PluginLibrary::entryPoint(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle), name);
    // FARPROC is a generic function pointer; going through void (*)() keeps
    // the cast between function pointer types explicit.
    return reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void (*)()>(address));
}

#else

PluginLibrary::PluginLibrary(const std::string& path)
{
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* reason = dlerror();
        loadError = reason != nullptr ? reason : "dlopen failed";
    }
}

PluginLibrary::~PluginLibrary()
{
    if (handle != nullptr)
        dlclose(handle);
}

VstPluginMainProc PluginLibrary::entryPoint(const char* name) const
{
    // With glibc a null handle would make dlsym search the running program itself instead of the
    // library.
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<VstPluginMainProc>(dlsym(handle, name));
}

#endif
