// Work too long for the threads that run the connections: reading and
// replaying a PDN collection takes a large file's time, during which those
// threads would answer no other page. It runs here instead, on a thread of its
// own, one piece at a time in the order given, so that two large files take
// no more memory at once than one; each piece sends its own answer back to
// its connection.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrin::web {

class BackgroundWork {
public:
    // At most `limit` pieces wait behind the running one.
    explicit BackgroundWork(size_t limit);
    // Drops the pieces that wait and finishes the one running.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Queues a piece; false, dropping it, when `limit` pieces wait already.
    bool post(std::function<void()> piece);
    // Called on the worker's thread before each piece: a test holds a piece
    // there to see the server answer the others meanwhile.
    void set_hook(std::function<void()> hook);

private:
    void work();

    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::function<void()> hook_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavrin::web
