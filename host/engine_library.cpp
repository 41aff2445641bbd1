#include "host/engine_library.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tavrin::host {
namespace {

void* open_library(const char* path) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(LoadLibraryA(path));
#else
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

void* find_symbol(void* handle, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

template <typename Function>
bool bind(void* handle, const char* name, Function& function, std::string& error) {
    void* symbol = find_symbol(handle, name);
    if (symbol == nullptr) {
        error = std::string("the engine library lacks the export '") + name + "'";
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

bool load_engine(const char* path, EngineLibrary& engine, std::string& error) {
    if (path == nullptr || std::strcmp(path, "builtin") == 0) {
        engine = EngineLibrary{&::getmove, &::islegal, &::enginecommand, nullptr};
        return true;
    }
    void* handle = open_library(path);
    if (handle == nullptr) {
        error = std::string("cannot load the engine library '") + path + "'";
        return false;
    }
    EngineLibrary loaded;
    loaded.handle = handle;
    if (!bind(handle, "getmove", loaded.getmove, error) ||
        !bind(handle, "islegal", loaded.islegal, error) ||
        !bind(handle, "enginecommand", loaded.enginecommand, error))
        return false;
    engine = loaded;
    return true;
}

}  // namespace tavrin::host
