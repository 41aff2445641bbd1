/*
 * Runs queued searches on one worker thread. Callers queue, cancel or hurry a search by its ticket
 * under the mutex; the worker takes the front job, copies its yielding rules into the running_
 * fields and runs it with the mutex released, so a callback may call back into the service. A stop
 * is a request, not a kill: it raises the flag handed to the search, and stop_asked_ remembers it
 * in case the flag is cleared as the search starts.
 */
#include "web/engine_service.h"

#include <atomic>
#include <chrono>

#include "host/move_stop.h"
#include "host/status_watch.h"

namespace tavrin::web {
namespace {

// How often a search's status buffer is read for the page.
constexpr auto STATUS_POLL = std::chrono::milliseconds(100);

}  // namespace

EngineService::EngineService(const host::EngineLibrary& engine) : engine_(engine), worker_([this] { work(); }) {}

EngineService::~EngineService() { shut_down(); }

void EngineService::raise_stop() { std::atomic_ref<int>(stop_flag_).store(1, std::memory_order_relaxed); }

// A resumable step does not stop another one, but a plain analysis gives way to either kind of
// request. A cancel raises the same flag and leaves yielded_ alone.
void EngineService::make_way(const SearchRequest& waiting) {
    if (running_ != 0 && running_yields_ && !running_firm_ && !(running_resumable_ && waiting.resumable)) {
        yielded_ = true;
        stop_asked_ = true;
        raise_stop();
    }
}

uint64_t EngineService::search(SearchRequest request) {
    std::lock_guard lock(mutex_);
    if (stopping_) return 0;
    const uint64_t ticket = next_ticket_++;
    Job& job = queue_.emplace_back();
    job.ticket = ticket;
    job.search = std::move(request);
    make_way(job.search);
    wake_.notify_one();
    return ticket;
}

bool EngineService::stop_if_running(uint64_t ticket) {
    // running_ is 0 between jobs, so a ticket of 0 must not count as a match.
    if (ticket == 0 || ticket != running_) return false;
    stop_asked_ = true;
    raise_stop();
    return true;
}

void EngineService::cancel(uint64_t ticket) {
    std::lock_guard lock(mutex_);
    if (ticket == 0 || stop_if_running(ticket)) return;
    std::erase_if(queue_, [ticket](const Job& job) { return job.ticket == ticket; });
}

void EngineService::move_now(uint64_t ticket) {
    std::lock_guard lock(mutex_);
    if (ticket == 0 || stop_if_running(ticket)) return;
    // A flag raised before the search starts would leave the engine no move
    // of its own to play; a zero budget still lets it finish one iteration.
    for (Job& job : queue_)
        if (job.ticket == ticket) job.search.seconds = 0;
}

void EngineService::shut_down() {
    {
        std::lock_guard lock(mutex_);
        // A repeated call, such as the destructor's after an explicit shut_down, finds the worker
        // already joined.
        if (stopping_ && !worker_.joinable()) return;
        stopping_ = true;
        stop_if_running(running_);
        queue_.clear();
        wake_.notify_one();
    }
    // Joined with the lock released, because the worker needs the mutex to finish its job and see
    // stopping_. A call from a callback on the worker's own thread skips the join, since a thread
    // cannot join itself.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void EngineService::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            running_ = job.ticket;
            running_yields_ = job.search.yields;
            running_resumable_ = job.search.resumable;
            // With MAX_STEP_YIELDS at 2, a step queued with times_yielded at 2 is firm, and
            // make_way leaves it running.
            running_firm_ = job.search.resumable && job.search.times_yielded >= MAX_STEP_YIELDS;
            stop_asked_ = false;
            yielded_ = false;
        }
        run_search(job);
        std::lock_guard lock(mutex_);
        running_ = 0;
    }
}

void EngineService::run_search(const Job& job) {
    const SearchRequest& request = job.search;
    if (request.on_start) request.on_start();
    host::EngineStatus status{};
    SearchResult result;
    {
        const host::MoveStop limit(&stop_flag_, request.max_seconds);
        {
            // The limit cleared the flag: a stop asked before it must stand.
            std::lock_guard lock(mutex_);
            // search() weighs a request only against the job running when it arrives, so those
            // that were already waiting when this job was taken are weighed here.
            for (const Job& waiting : queue_) make_way(waiting.search);
            if (stop_asked_) raise_stop();
        }
        const host::StatusWatch watch(status, request.on_line, STATUS_POLL);
        if (request.task) result.ok = request.task(&stop_flag_, result.error);
        else if (request.table_lines && engine_.handle == nullptr)
            result.ok = host::ask_builtin_engine(request.position, request.seconds, &stop_flag_, request.on_line,
                                                 result.answer, result.error);
        else
            result.ok = host::ask_engine(engine_, request.position, request.seconds, &stop_flag_, status, result.answer,
                                         result.error);
    }
    {
        // Under the lock, because search() sets yielded_ from its callers' threads.
        std::lock_guard lock(mutex_);
        result.yielded = yielded_;
    }
    if (request.on_done) request.on_done(result);
}

}  // namespace tavrin::web
