// The engine's worker shared by the server's games, with tasks of the test's
// own in place of searches: which running step gives way to a request that
// comes, and that a long work whose steps keep giving way to a busy game
// still gets its steps done. Only the order in which the tasks ran is told.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "web/engine_service.h"

namespace tavrin::web {
namespace {

using namespace std::chrono_literals;

bool stop_raised(int* stop) { return std::atomic_ref<int>(*stop).load() != 0; }

// What ran, in order, and the gates that hold a task until the test lets go.
struct Trace {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> ran;
    bool entered = false, open = false;

    void note(const std::string& what) {
        std::lock_guard lock(mutex);
        ran.push_back(what);
        changed.notify_all();
    }
    // Held until let go: the worker is busy meanwhile.
    void hold() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, 60s, [this] { return open; });
    }
    bool wait_entered() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [this] { return entered; });
    }
    void let_go() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool wait_for(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return ran.size() >= count; });
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return ran;
    }
};

SearchRequest quick(Trace& trace, const std::string& name) {
    SearchRequest request;
    request.task = [&trace, name](int*, std::string&) {
        trace.note(name);
        return true;
    };
    return request;
}

// A step of a long work: `times_yielded` as its owner counts them.
SearchRequest step(int times_yielded) {
    SearchRequest request;
    request.yields = true;
    request.resumable = true;
    request.times_yielded = times_yielded;
    return request;
}

TEST(EngineService, AStepThatGaveWayEnoughRunsToItsEnd) {
    struct Case {
        const char* name;
        int times_yielded;
        bool waiting_resumable;  // the request that comes is another long work's step
        bool gives_way;
    };
    const Case cases[] = {
        {"a fresh step gives way to a move", 0, false, true},
        {"one step short of the bound still gives way", MAX_STEP_YIELDS - 1, false, true},
        {"a step at the bound runs to its end", MAX_STEP_YIELDS, false, false},
        {"past the bound too", MAX_STEP_YIELDS + 3, false, false},
        {"steps of two works take turns", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineService service{host::EngineLibrary{}};
        Trace trace;
        SearchRequest running = step(c.times_yielded);
        // Holds the worker until the other request has come, then tells
        // whether it was asked to stop for it.
        running.task = [&trace](int* stop, std::string&) {
            trace.hold();
            trace.note(stop_raised(stop) ? "step stopped" : "step finished");
            return !stop_raised(stop);
        };
        std::atomic<int> yielded{-1};
        running.on_done = [&](const SearchResult& result) { yielded = result.yielded ? 1 : 0; };
        ASSERT_NE(service.search(std::move(running)), 0u);
        ASSERT_TRUE(trace.wait_entered());
        SearchRequest other = quick(trace, "other");
        other.resumable = c.waiting_resumable;
        other.yields = c.waiting_resumable;
        ASSERT_NE(service.search(std::move(other)), 0u);
        trace.let_go();
        ASSERT_TRUE(trace.wait_for(2));
        const std::vector<std::string> expected = {c.gives_way ? "step stopped" : "step finished", "other"};
        EXPECT_EQ(trace.seen(), expected);
        service.shut_down();
        EXPECT_EQ(yielded.load(), c.gives_way ? 1 : 0);
    }
}

// A game whose every move queues the next while an analysis of another game
// queues its step again each time it gives way, as the board's sessions do:
// the step is done after at most MAX_STEP_YIELDS moves went first, not after
// the busy game stops.
TEST(EngineService, ABusyGameDoesNotStarveALongWork) {
    constexpr int MOVES = 3 * MAX_STEP_YIELDS + 6;
    EngineService service{host::EngineLibrary{}};
    Trace trace;

    std::function<void(int)> queue_move = [&](int number) {
        SearchRequest move = quick(trace, "move");
        if (number < MOVES) move.on_done = [&queue_move, number](const SearchResult&) { queue_move(number + 1); };
        service.search(std::move(move));
    };
    std::function<void(int)> queue_step = [&](int times_yielded) {
        SearchRequest request = step(times_yielded);
        // A stop raised as it starts (a move waits): it gives way at once.
        request.task = [&trace](int* stop, std::string&) {
            trace.note(stop_raised(stop) ? "step gave way" : "step done");
            return !stop_raised(stop);
        };
        request.on_done = [&queue_step, times_yielded](const SearchResult& result) {
            if (result.yielded) queue_step(times_yielded + 1);
        };
        service.search(std::move(request));
    };

    SearchRequest gate;
    gate.task = [&trace](int*, std::string&) {
        trace.hold();
        return true;
    };
    service.search(std::move(gate));
    ASSERT_TRUE(trace.wait_entered());
    queue_move(1);
    queue_step(0);
    trace.let_go();
    ASSERT_TRUE(trace.wait_for(MOVES + MAX_STEP_YIELDS + 1));
    service.shut_down();

    const std::vector<std::string> ran = trace.seen();
    int moves_before = 0, gave_way = 0;
    bool done = false;
    for (const std::string& what : ran) {
        if (what == "step done") {
            done = true;
            break;
        }
        if (what == "move") ++moves_before;
        if (what == "step gave way") ++gave_way;
    }
    ASSERT_TRUE(done) << "the step never ran to its end";
    EXPECT_EQ(gave_way, MAX_STEP_YIELDS);
    EXPECT_LE(moves_before, MAX_STEP_YIELDS + 1);
    EXPECT_LT(moves_before, MOVES) << "the step waited for the busy game to end";
}

}  // namespace
}  // namespace tavrin::web
