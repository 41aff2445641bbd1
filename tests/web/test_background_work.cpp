// The server's background thread: pieces run one at a time in their order,
// the waiting ones are bounded, a piece that throws stops none after it, and
// the ones still waiting at the end are dropped, not run.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "web/background_work.h"

namespace tavrin::web {
namespace {

using namespace std::chrono_literals;

// Holds the first piece in the hook until let go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, open = false;
    std::vector<int> ran;
    int done = 0;

    void hook() {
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
    void record(int piece) {
        std::lock_guard lock(mutex);
        ran.push_back(piece);
        ++done;
        changed.notify_all();
    }
    bool wait_done(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return done >= count; });
    }
};

TEST(BackgroundWork, RunsPiecesInOrderAndBoundsTheWaitingOnes) {
    const auto gate = std::make_shared<Gate>();
    BackgroundWork work(2);
    work.set_hook([gate] { gate->hook(); });
    ASSERT_TRUE(work.post([gate] { gate->record(1); }));
    ASSERT_TRUE(gate->wait_entered());
    // The first is held before it runs; two may wait behind it, not three.
    EXPECT_TRUE(work.post([gate] { gate->record(2); }));
    EXPECT_TRUE(work.post([] { throw std::runtime_error("a failed piece"); }));
    EXPECT_FALSE(work.post([gate] { gate->record(4); }));
    gate->let_go();
    ASSERT_TRUE(gate->wait_done(2));
    EXPECT_TRUE(work.post([gate] { gate->record(5); })) << "room again once the waiting ones run";
    ASSERT_TRUE(gate->wait_done(3));
    std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->ran, (std::vector<int>{1, 2, 5})) << "a piece that throws stops none after it";
}

TEST(BackgroundWork, TheEndFinishesTheRunningPieceAndDropsTheWaitingOnes) {
    const auto gate = std::make_shared<Gate>();
    const auto held = std::make_shared<int>(0);
    auto work = std::make_unique<BackgroundWork>(4);
    work->set_hook([gate] { gate->hook(); });
    ASSERT_TRUE(work->post([gate] { gate->record(1); }));
    ASSERT_TRUE(gate->wait_entered());
    ASSERT_TRUE(work->post([gate, held] { gate->record(2); }));
    EXPECT_EQ(held.use_count(), 2);
    // The end comes while the first piece is held: the second is let go of
    // before the first has run, so it can never run.
    std::thread ending([&] { work.reset(); });
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (held.use_count() > 1 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(held.use_count(), 1) << "the waiting piece is dropped";
    gate->let_go();
    ending.join();
    std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->ran, std::vector<int>{1}) << "the running piece is finished, the waiting one never runs";
}

}  // namespace
}  // namespace tavrin::web
