#include "web/background_work.h"

#include <utility>

namespace tavrin::web {

BackgroundWork::BackgroundWork(size_t limit) : limit_(limit), thread_([this] { work(); }) {}

BackgroundWork::~BackgroundWork() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    // Outside the lock: a piece may hold a connection whose end takes locks
    // of its own.
    dropped.clear();
    thread_.join();
}

bool BackgroundWork::post(std::function<void()> piece) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= limit_) return false;
        queue_.push_back(std::move(piece));
    }
    wake_.notify_one();
    return true;
}

void BackgroundWork::set_hook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void BackgroundWork::work() {
    for (;;) {
        std::function<void()> piece, hook;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            piece = std::move(queue_.front());
            queue_.pop_front();
            hook = hook_;
        }
        // A piece answers its own failures; whatever escapes it must not end
        // the thread that every later piece needs.
        try {
            if (hook) hook();
            piece();
        } catch (...) {}
    }
}

}  // namespace tavrin::web
