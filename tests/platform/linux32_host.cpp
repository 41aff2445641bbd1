// The 32-bit Linux test host: loads the library given on the command line and
// calls its exports through stdcall pointers, as the Windows board program
// calls Tavrin.dll. Run under qemu-i386 on a 64-bit machine.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host_checks.h"

namespace {

using tavrin::platform::EngineExports;

// How long the search runs before the stop, and how long the check waits for
// it to answer: generous, for a search under emulation.
constexpr auto SEARCH_BEFORE_STOP = std::chrono::milliseconds(500);
constexpr auto PATIENCE = std::chrono::seconds(30);

struct MoveCall {
    const EngineExports* engine;
    int (*board)[8];
    int side;
    double seconds;
    char* status;
    int* stop;
    HostMove* record;
    int result;
    std::atomic<bool> returned;
};

void* run_move_call(void* data) {
    MoveCall& call = *static_cast<MoveCall*>(data);
    call.result = call.engine->getmove(call.board, call.side, call.seconds, call.status, call.stop, 0, 0, call.record);
    call.returned = true;
    return nullptr;
}

// A host's "move now": getmove runs on a thread of its own, with the stack
// that tavrin.h says a call needs and no more, and this thread raises the flag.
int stopped_call(const EngineExports& engine, int board[8][8], int side, double seconds, char* status, int* stop,
                 HostMove* record) {
    MoveCall call{&engine, board, side, seconds, status, stop, record, -1, false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, TAVRIN_STACK_SIZE);
    pthread_t search;
    if (pthread_create(&search, &attributes, run_move_call, &call) != 0) {
        std::printf("FAIL: cannot start a thread with %d bytes of stack\n", TAVRIN_STACK_SIZE);
        std::exit(1);
    }
    pthread_attr_destroy(&attributes);
    const std::atomic<bool>& returned = call.returned;
    std::this_thread::sleep_for(SEARCH_BEFORE_STOP);
    std::atomic_ref<int>(*stop).store(1);
    const auto pressed = std::chrono::steady_clock::now();
    while (!returned) {
        if (std::chrono::steady_clock::now() - pressed > PATIENCE) {
            std::printf("FAIL: getmove did not return within %lld s of the stop\n",
                        static_cast<long long>(PATIENCE.count()));
            std::fflush(stdout);
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pthread_join(search, nullptr);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    std::printf("\ngetmove stopped from another thread returned after %lld ms\n",
                static_cast<long long>(waited.count()));
    return call.result;
}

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
    EngineExports engine;
    if (!bind(library, "getmove", engine.getmove) || !bind(library, "islegal", engine.islegal) ||
        !bind(library, "enginecommand", engine.enginecommand))
        return 1;
    const int failures = tavrin::platform::run_host_checks(engine, stopped_call);
    dlclose(library);
    return failures == 0 ? 0 : 1;
}
