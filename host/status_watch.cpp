#include "host/status_watch.h"

#include <atomic>

namespace tavrin::host {

std::string read_status_buffer(EngineStatus& status) {
    std::string text;
    for (char& c : status) {
        const char value = std::atomic_ref<char>(c).load(std::memory_order_relaxed);
        if (value == '\0') break;
        text += value;
    }
    return text;
}

StatusWatch::StatusWatch(EngineStatus& status, std::function<void(const std::string&)> on_line,
                         std::chrono::milliseconds poll)
    : status_(status), on_line_(std::move(on_line)), poll_(poll) {
    if (on_line_) thread_ = std::thread([this] { watch(); });
}

StatusWatch::~StatusWatch() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_one();
    thread_.join();
}

void StatusWatch::watch() {
    std::string reported, previous;
    std::unique_lock lock(mutex_);
    // A timeout means another poll; the destructor's notice ends the wait at once. The lock is
    // held during on_line_, so the destructor waits for a running call.
    while (!finished_.wait_for(lock, poll_, [this] { return done_; })) {
        const std::string text = read_status_buffer(status_);
        if (text == previous && text != reported && !text.empty()) {
            reported = text;
            on_line_(text);
        }
        previous = text;
    }
}

}  // namespace tavrin::host
