// The hard time limit of one engine move: the engine finishes the iteration it
// has started, so only its stop flag bounds a move.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrin::host {

// The hard limit of a move with `seconds` of budget when none is asked for:
// an iteration begun just inside the budget may take several times as long
// as all the iterations before it, so three budgets, and a second at least
// beyond the budget.
inline double default_max_seconds(double seconds) { return std::max(3 * seconds, seconds + 1); }

// Lives for one getmove call: clears `*stop` and, when `max_seconds` > 0,
// raises it from a watcher thread once that much time has passed.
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
