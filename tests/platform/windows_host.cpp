// The Windows test host: loads Tavrin.dll with LoadLibrary, finds its three
// exports by their plain names with GetProcAddress and checks them all in one
// run, since every start of Wine under emulation is slow.
#include <windows.h>

#include <cstdio>

#include "host_checks.h"

namespace {

template <typename Function>
bool bind(HMODULE library, const char* name, Function& function) {
    FARPROC symbol = GetProcAddress(library, name);
    if (symbol == nullptr) {
        std::printf("FAIL: the DLL lacks the export %s\n", name);
        return false;
    }
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(symbol));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "Tavrin.dll";
    // LoadLibrary fails when the entry routine returns anything but success.
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) {
        std::printf("FAIL: LoadLibrary(%s) failed, error %lu\n", path, GetLastError());
        return 1;
    }
    tavrin::platform::EngineExports engine;
    if (!bind(library, "getmove", engine.getmove) || !bind(library, "islegal", engine.islegal) ||
        !bind(library, "enginecommand", engine.enginecommand))
        return 1;
    const int failures = tavrin::platform::run_host_checks(engine);
    if (!FreeLibrary(library)) {
        std::printf("FAIL: FreeLibrary failed\n");
        return 1;
    }
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
