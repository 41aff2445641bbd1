#include "host/move_stop.h"

#include <atomic>
#include <chrono>

namespace tavrin::host {
namespace {

// The engine reads its flag as a plain int; the watcher stores it atomically.
void raise_stop(int* stop) { std::atomic_ref<int>(*stop).store(1, std::memory_order_relaxed); }

}  // namespace

MoveStop::MoveStop(int* stop, double max_seconds) : stop_(stop) {
    *stop_ = 0;
    if (max_seconds <= 0) return;
    watcher_ = std::thread([this, max_seconds] {
        std::unique_lock lock(mutex_);
        const auto limit = std::chrono::duration<double>(max_seconds);
        if (!finished_.wait_for(lock, limit, [this] { return done_; })) raise_stop(stop_);
    });
}

MoveStop::~MoveStop() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_one();
    if (watcher_.joinable()) watcher_.join();
}

}  // namespace tavrin::host
