#include "host/engine_library.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "host/echo.h"
#include "host/text_file.h"

namespace tavrin::host {
namespace {

#if defined(_WIN32)
// The system's words for a Windows error, in UTF-8, with its number.
std::string windows_error_text(DWORD code, const std::string& path) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words;
    if (length > 0) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        words.assign(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), words.data(), size, nullptr, nullptr);
    }
    LocalFree(text);
    while (!words.empty() && (std::isspace(static_cast<unsigned char>(words.back())) || words.back() == '.'))
        words.pop_back();
    // Some messages name the file as "%1".
    for (size_t at; (at = words.find("%1")) != std::string::npos;) words.replace(at, 2, path);
    // The library itself is there: what is missing is a DLL that it needs.
    std::error_code ignored;
    if (code == ERROR_MOD_NOT_FOUND && std::filesystem::exists(path_of(path), ignored))
        words += ": a DLL that it needs is missing";
    const std::string number = "Windows error " + std::to_string(code);
    return words.empty() ? number : words + " (" + number + ")";
}
#endif

// The library, or null with the loader's own reason (a file for another
// machine, a missing dependency).
void* open_library(const std::string& path, std::string& reason) {
#if defined(_WIN32)
    void* handle = reinterpret_cast<void*>(LoadLibraryW(wide_of(path).c_str()));
    if (handle == nullptr) reason = windows_error_text(GetLastError(), path);
    return handle;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        reason = message ? message : "the loader gives no reason";
    }
    return handle;
#endif
}

void close_library(void* handle) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
#else
    dlclose(handle);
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
        error = std::string("not an engine library: it lacks the export '") + name +
                "' (an engine exports getmove, islegal and enginecommand)";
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
    const std::string quoted = quoted_input(path);
    std::error_code code;
    const bool bare_name = std::strchr(path, '/') == nullptr && std::strchr(path, '\\') == nullptr;
    const bool exists = std::filesystem::exists(path_of(path), code);
    if (!exists && !bare_name) {
        error = "cannot load the engine library " + quoted + ": no such file";
        return false;
    }
    if (std::filesystem::is_directory(path_of(path), code)) {
        error = "cannot load the engine library " + quoted + ": it is a directory";
        return false;
    }
    // A bare name of a file here is that file; the loader would look for it
    // in the system's library folders only. A bare name of no file here is
    // left to the loader.
    const std::string file = exists && bare_name ? std::string("./") + path : std::string(path);
    std::string reason;
    void* handle = open_library(file, reason);
    if (handle == nullptr) {
        error = "cannot load the engine library " + quoted + ": " + reason;
        return false;
    }
    EngineLibrary loaded;
    loaded.handle = handle;
    if (!bind(handle, "getmove", loaded.getmove, error) || !bind(handle, "islegal", loaded.islegal, error) ||
        !bind(handle, "enginecommand", loaded.enginecommand, error)) {
        error = "cannot use " + quoted + ": " + error;
        close_library(handle);
        return false;
    }
    engine = loaded;
    return true;
}

}  // namespace tavrin::host
