#include "cli/interrupt.h"

#include <atomic>
#include <cerrno>
#include <iostream>
#include <string>
#include <csignal>
#include <cstdlib>
#include <ctime>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace tavrin::cli {
namespace {

// The flag of the engine now thinking, or null; the engine reads it as a plain
// int, the handler stores into it atomically.
std::atomic<int*> thinking_stop{nullptr};
// Set while a prompt waits for a line; the handler then only records the press.
std::atomic<bool> at_prompt{false};
std::atomic<bool> prompt_interrupted{false};

void raise_stop(int* stop) { std::atomic_ref<int>(*stop).store(1, std::memory_order_relaxed); }

void write_message(const char* text, size_t length) {
#if defined(_WIN32)
    (void)text;
    (void)length;
#else
    (void)!::write(STDERR_FILENO, text, length);
#endif
}

// Milliseconds on a steady clock; clock_gettime may be called in a handler.
long long now_ms() {
#if defined(_WIN32)
    return 0;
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

extern "C" void on_interrupt(int) {
    if (at_prompt.load()) {
        prompt_interrupted.store(true);
        return;
    }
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

// Without restarting, a read under way when Ctrl-C comes returns, so that a
// prompt learns of it; elsewhere interrupted calls go on as if nothing happened.
void set_handler(bool restart_calls) {
#if defined(_WIN32)
    (void)restart_calls;
    std::signal(SIGINT, on_interrupt);
#else
    struct sigaction action {};
    action.sa_handler = on_interrupt;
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

LineRead read_line(std::string& line) {
#if defined(_WIN32)
    if (!std::getline(std::cin, line)) return prompt_interrupted.exchange(false) ? LineRead::interrupted : LineRead::end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::line;
#else
    for (;;) {
        const size_t newline = pending_input.find('\n');
        if (newline != std::string::npos) {
            line = pending_input.substr(0, newline);
            pending_input.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LineRead::line;
        }
        if (prompt_interrupted.exchange(false)) {
            pending_input.clear();  // the half-typed line is dropped with the press
            return LineRead::interrupted;
        }
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            pending_input.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            if (pending_input.empty()) return LineRead::end;
            line = std::move(pending_input);  // a last line without its line end
            pending_input.clear();
            return LineRead::line;
        }
    }
#endif
}

InterruptTarget::InterruptTarget(int* stop) { thinking_stop.store(stop); }

InterruptTarget::~InterruptTarget() { thinking_stop.store(nullptr); }

}  // namespace tavrin::cli
