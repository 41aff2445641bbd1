// The Windows test host: loads Tavrin.dll with LoadLibrary, finds its three
// exports by their plain names with GetProcAddress and checks them all in one
// run, since every start of Wine under emulation is slow.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host_checks.h"

namespace {

using tavrin::platform::EngineExports;

struct MoveCall {
    const EngineExports* engine;
    int (*board)[8];
    int side;
    double seconds;
    char* status;
    int* stop;
    HostMove* record;
    int result;
};

DWORD WINAPI run_move_call(void* data) {
    MoveCall& call = *static_cast<MoveCall*>(data);
    call.result = call.engine->getmove(call.board, call.side, call.seconds, call.status, call.stop, 0, 0, call.record);
    return 0;
}

// How long the search runs before the button is pressed, and how long the
// check waits for it to answer: generous, for a search under emulation.
constexpr DWORD SEARCH_BEFORE_STOP_MS = 500;
constexpr DWORD PATIENCE_MS = 30000;

// The board program's "move now" button: getmove runs on a thread of its own,
// as a board program runs it beside its window, and this thread raises the flag.
// The thread has the stack that tavrin.h says a call needs, and no more.
int stopped_call(const EngineExports& engine, int board[8][8], int side, double seconds, char* status, int* stop,
                 HostMove* record) {
    MoveCall call{&engine, board, side, seconds, status, stop, record, -1};
    HANDLE thread =
        CreateThread(nullptr, TAVRIN_STACK_SIZE, run_move_call, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        std::printf("FAIL: CreateThread failed, error %lu\n", GetLastError());
        std::exit(1);
    }
    Sleep(SEARCH_BEFORE_STOP_MS);
    InterlockedExchange(reinterpret_cast<volatile LONG*>(stop), 1);
    const DWORD pressed = GetTickCount();
    if (WaitForSingleObject(thread, PATIENCE_MS) != WAIT_OBJECT_0) {
        std::printf("FAIL: getmove did not return within %lu ms of the stop\n", PATIENCE_MS);
        std::fflush(stdout);
        ExitProcess(1);
    }
    std::printf("\ngetmove stopped from another thread returned after %lu ms\n", GetTickCount() - pressed);
    CloseHandle(thread);
    return call.result;
}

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
    EngineExports engine;
    if (!bind(library, "getmove", engine.getmove) || !bind(library, "islegal", engine.islegal) ||
        !bind(library, "enginecommand", engine.enginecommand))
        return 1;
    const int failures = tavrin::platform::run_host_checks(engine, stopped_call);
    if (!FreeLibrary(library)) {
        std::printf("FAIL: FreeLibrary failed\n");
        return 1;
    }
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
