// The one engine of the server, shared by every game it holds. The engine
// keeps process-wide state, so its searches run on one worker thread, one at a
// time, in the order asked; only the stop flag of the running search is
// written from other threads. A person's move is checked by the host
// library's rules, never here, so that it never waits for another game's
// search.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/engine_calls.h"
#include "host/engine_library.h"
#include "host/position_text.h"

namespace tavrin::web {

struct SearchResult {
    bool ok = false;
    host::EngineAnswer answer;  // when ok
    std::string error;          // when not
    bool yielded = false;       // stopped because another request needed the engine
};

// A resumable step gives way this many times, then runs to its end.
inline constexpr int MAX_STEP_YIELDS = 2;

struct SearchRequest {
    host::Position position;
    double seconds = 1.0;    // the budget handed to getmove
    double max_seconds = 0;  // the stop flag is raised then; 0 for no limit
    bool yields = false;     // stopped as soon as another request waits (analysis)
    // One step of a longer work that its owner queues again when it yields:
    // it yields to other requests, but makes no other such step yield, so
    // that two of these take turns instead of stopping each other for ever.
    bool resumable = false;
    // How often this step has given way already, as its owner counts. One
    // that has given way MAX_STEP_YIELDS times gives way no more: it runs to
    // its end while the others wait, so that a busy server cannot starve a
    // long work by stopping each of its steps before it finishes.
    int times_yielded = 0;
    // With the built-in engine, each "[thinking]" line carries the line of
    // play the table holds after its iteration (host::ask_builtin_engine);
    // an engine library's lines stay as it writes them.
    bool table_lines = false;
    // Work of the host's own on the engine's thread instead of a getmove,
    // given the stop flag: true when it succeeded, else the reason in `error`.
    std::function<bool(int* stop, std::string& error)> task;
    // Each runs on an engine thread, never with the service's lock held.
    std::function<void()> on_start;
    std::function<void(const std::string& line)> on_line;  // each new status line
    std::function<void(const SearchResult& result)> on_done;
};

class EngineService {
public:
    explicit EngineService(const host::EngineLibrary& engine);
    ~EngineService();
    EngineService(const EngineService&) = delete;
    EngineService& operator=(const EngineService&) = delete;

    const host::EngineLibrary& library() const { return engine_; }

    // Queues a search; returns its ticket, never 0 (0 once shut down).
    uint64_t search(SearchRequest request);
    // The search is no longer wanted: dropped when waiting (its callbacks
    // never come), told to stop when running (its answer still comes).
    void cancel(uint64_t ticket);
    // The search is to move now: told so when running, given no time when
    // it starts if it waits; either way it answers as usual.
    void move_now(uint64_t ticket);
    // Stops the running search, drops every waiting request and ends the worker.
    void shut_down();

private:
    struct Job {
        uint64_t ticket;
        SearchRequest search;
    };

    void work();
    void run_search(const Job& job);
    void raise_stop();
    // Asks the search under `ticket` to stop if it is the one running (lock held).
    bool stop_if_running(uint64_t ticket);
    // Stops a running analysis for `waiting`, a request just queued (lock held).
    void make_way(const SearchRequest& waiting);

    host::EngineLibrary engine_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    uint64_t next_ticket_ = 1;
    uint64_t running_ = 0;  // ticket of the running job, 0 for none
    bool running_yields_ = false;
    bool running_resumable_ = false;
    bool running_firm_ = false;  // a step that has given way enough: it yields no more
    bool stop_asked_ = false;    // for the running search
    bool yielded_ = false;
    int stop_flag_ = 0;  // the running search's flag, read by the engine
    std::thread worker_;
};

}  // namespace tavrin::web
