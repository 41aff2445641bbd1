#include "cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
std::atomic<const char*> stop_message{MOVE_NOW_MESSAGE};
// Set while a prompt waits for a line; the handler then only records the press.
std::atomic<bool> at_prompt{false};
std::atomic<bool> prompt_interrupted{false};
// What quitting says, when the work under way has said what it did; else null.
std::atomic<const char*> quit_note{nullptr};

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
    if (at_prompt.load()) {
        prompt_interrupted.store(true);
        return;
    }
    int* stop = thinking_stop.load();
    const long long now = now_ms();
    const bool double_press = now - last_interrupt_ms.exchange(now) < DOUBLE_PRESS_MS;
    if (stop != nullptr && !double_press && std::atomic_ref<int>(*stop).load(std::memory_order_relaxed) == 0) {
        raise_stop(stop);
        const char* message = stop_message.load();
        write_message(message, std::strlen(message));
        return;
    }
    static const char message[] = "\ninterrupted\n";
    if (const char* note = quit_note.load()) write_message(note, std::strlen(note));
    else write_message(message, sizeof message - 1);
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

// Without restarting, a read under way when Ctrl-C comes returns, so that a
// prompt learns of it; elsewhere interrupted calls go on as if nothing happened.
// On Windows Ctrl-C always ends a console read, and one handler serves both.
void set_handler(bool restart_calls) {
#if defined(_WIN32)
    (void)restart_calls;
    static const BOOL installed = SetConsoleCtrlHandler(on_console_event, TRUE);  // once: it adds to a list
    (void)installed;
#else
    struct sigaction action {};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart_calls ? SA_RESTART : 0;
    sigaction(SIGINT, &action, nullptr);
#endif
}

// Bytes read from standard input beyond the line last returned.
std::string pending_input;

}  // namespace

void install_interrupt_handler() { set_handler(true); }

PromptInterrupt::PromptInterrupt() {
    prompt_interrupted.store(false);
    at_prompt.store(true);
    set_handler(false);
}

PromptInterrupt::~PromptInterrupt() {
    set_handler(true);
    at_prompt.store(false);
}

#if defined(_WIN32)
namespace {

// A console is read as UTF-16, so that the letters of any keyboard layout
// come as typed whatever the console's code page, and turned into UTF-8 like
// all text of the program. Input from a file or a pipe is read as bytes.
// Returns what was read, empty at the end of the input or when Ctrl-C ended
// the read.
std::string read_input() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) {
        char bytes[256];
        DWORD got = 0;
        if (!ReadFile(input, bytes, sizeof bytes, &got, nullptr)) return {};
        return std::string(bytes, got);
    }
    static wchar_t carried = 0;  // the first half of a surrogate pair split by the last read
    wchar_t wide[257];
    DWORD got = 0;
    if (carried != 0) wide[0] = carried;
    const DWORD start = carried != 0 ? 1 : 0;
    carried = 0;
    if (!ReadConsoleW(input, wide + start, 256, &got, nullptr)) return {};
    got += start;
    if (got > 0 && wide[got - 1] >= 0xD800 && wide[got - 1] <= 0xDBFF) carried = wide[--got];
    if (got == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(got), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(got), text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace
#endif

LineRead read_line(std::string& line) {
    for (;;) {
        const size_t newline = pending_input.find('\n');
        if (newline != std::string::npos) {
            line = pending_input.substr(0, newline);
            pending_input.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
#if defined(_WIN32)
            if (line == "\x1a") return LineRead::end;  // Ctrl-Z, Enter: the console's end of input
#endif
            return LineRead::line;
        }
        if (prompt_interrupted.exchange(false)) {
            pending_input.clear();  // the half-typed line is dropped with the press
            return LineRead::interrupted;
        }
#if defined(_WIN32)
        const std::string read = read_input();
        if (read.empty()) {
            // Ctrl-C ends the console's read at once, and its handler runs on
            // a thread of its own: it may not have run yet.
            for (int wait = 0; wait < 20 && !prompt_interrupted.load(); ++wait) Sleep(10);
            if (prompt_interrupted.load()) continue;
        }
        const bool ended = read.empty();
        pending_input += read;
#else
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) pending_input.append(buffer, static_cast<size_t>(n));
        if (n < 0 && errno == EINTR) continue;
        const bool ended = n <= 0;
#endif
        if (ended) {
            if (pending_input.empty()) return LineRead::end;
            line = std::move(pending_input);  // a last line without its line end
            pending_input.clear();
            return LineRead::line;
        }
    }
}

InterruptTarget::InterruptTarget(int* stop, const char* message) {
    stop_message.store(message);
    thinking_stop.store(stop);
}

QuitNote::QuitNote(const char* note) { quit_note.store(note); }

QuitNote::~QuitNote() { quit_note.store(nullptr); }

InterruptTarget::~InterruptTarget() {
    thinking_stop.store(nullptr);
    stop_message.store(MOVE_NOW_MESSAGE);
}

}  // namespace tavrin::cli
