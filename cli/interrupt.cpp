#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tavrin::cli {
namespace {

// The flag of the engine now thinking, or null; the engine reads it as a plain
// int, the handler stores into it atomically.
std::atomic<int*> thinking_stop{nullptr};

void raise_stop(int* stop) { std::atomic_ref<int>(*stop).store(1, std::memory_order_relaxed); }

void write_message(const char* text, size_t length) {
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
#else
    (void)!::write(STDERR_FILENO, text, length);
#endif
}

// Milliseconds on a steady clock; clock_gettime may be called in a handler.
long long now_ms() {
#if defined(_WIN32)
    return static_cast<long long>(GetTickCount64());
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}

// A stopped engine answers within milliseconds and the next one starts, so a
// quick second press lands on another move: it still means "quit".
constexpr long long DOUBLE_PRESS_MS = 1500;
std::atomic<long long> last_interrupt_ms{-DOUBLE_PRESS_MS};

void on_interrupt() {
    int* stop = thinking_stop.load();
    const long long now = now_ms();
    const bool double_press = now - last_interrupt_ms.exchange(now) < DOUBLE_PRESS_MS;
    if (stop != nullptr && !double_press &&
        std::atomic_ref<int>(*stop).load(std::memory_order_relaxed) == 0) {
        raise_stop(stop);
        static const char message[] = "\n[stop] the engine moves now; Ctrl-C again quits\n";
        write_message(message, sizeof message - 1);
        return;
    }
    static const char message[] = "\ninterrupted\n";
    write_message(message, sizeof message - 1);
    std::_Exit(130);
}

#if defined(_WIN32)
// The console calls it on a thread of its own, for Ctrl-C and Ctrl-Break.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    on_interrupt();
    return TRUE;
}
#else
extern "C" void on_interrupt_signal(int) { on_interrupt(); }
#endif

}  // namespace

void install_interrupt_handler() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
#endif
}

InterruptTarget::InterruptTarget(int* stop) { thinking_stop.store(stop); }

InterruptTarget::~InterruptTarget() { thinking_stop.store(nullptr); }

}  // namespace tavrin::cli
