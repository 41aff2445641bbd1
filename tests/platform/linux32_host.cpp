// The 32-bit Linux test host: loads the library given on the command line and
// calls its exports through stdcall pointers, as the Windows board program
// calls Tavrin.dll. Run under qemu-i386 on a 64-bit machine.
#include <dlfcn.h>

#include <cstdio>

#include "host_checks.h"

namespace {

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        std::printf("FAIL: the library lacks the export %s\n", name);
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrin_stdcall_host LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::printf("FAIL: cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    tavrin::platform::EngineExports engine;
    if (!bind(library, "getmove", engine.getmove) || !bind(library, "islegal", engine.islegal) ||
        !bind(library, "enginecommand", engine.enginecommand))
        return 1;
    const int failures = tavrin::platform::run_host_checks(engine);
    dlclose(library);
    return failures == 0 ? 0 : 1;
}
