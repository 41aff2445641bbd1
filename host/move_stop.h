// The stop flag of one engine move: raised when a time limit passes or when
// the user presses Ctrl-C, so that the engine plays at once.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrin::host {

// While an engine thinks, a first Ctrl-C raises its stop flag; a second one
// (during the same move, or soon after the first), or one pressed while no
// engine thinks, quits the program.
void install_interrupt_handler();

// Lives for one getmove call: clears `*stop`, marks the engine as thinking for
// the Ctrl-C handler and, when `max_seconds` > 0, raises `*stop` from a
// watcher thread once that much time has passed.
class MoveStop {
public:
    MoveStop(int* stop, double max_seconds);
    ~MoveStop();
    MoveStop(const MoveStop&) = delete;
    MoveStop& operator=(const MoveStop&) = delete;

private:
    int* stop_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;
};

}  // namespace tavrin::host
