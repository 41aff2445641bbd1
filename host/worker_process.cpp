#include "host/worker_process.h"

#include <algorithm>
#include <cstdio>

#include "host/text_file.h"

namespace tavrin::host {
namespace {

// How often the pool looks up from its wait when the caller polls it.
constexpr int POLL_MS = 100;

}  // namespace

bool write_worker_output(const std::string& path, const std::string& text) {
    // Binary: the caller reads the text back byte for byte.
#if defined(_WIN32)
    FILE* file = _wfopen(wide_of(path).c_str(), L"wb");
#else
    FILE* file = std::fopen(path.c_str(), "wb");
#endif
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

void run_worker_processes(size_t count, size_t slots, const std::function<WorkerJob(size_t)>& job_of,
                          const WorkerEnded& ended, const WorkerPoll& poll) {
    std::vector<WorkerProcess> running;
    size_t next = 0;
    bool stopping = false;
    slots = std::max<size_t>(1, slots);
    while ((next < count && !stopping) || !running.empty()) {
        while (!stopping && next < count && running.size() < slots) {
            WorkerProcess process;
            if (start_worker_process(job_of(next), next, process)) running.push_back(std::move(process));
            else ended(next, false, "", "cannot start a process");
            ++next;
        }
        if (running.empty()) continue;
        const size_t finished = wait_for_worker_process(running, poll ? POLL_MS : -1);
        if (finished < running.size()) {
            WorkerProcess& process = running[finished];
            std::string error;
            const bool ok = finish_worker_process(process, error);
            ended(process.index, ok, process.output, error);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(finished));
        }
        if (poll && !stopping && poll(running)) {
            stopping = true;
            for (WorkerProcess& process : running) {
                stop_worker_process(process);
                ended(process.index, false, process.output, "stopped");
            }
            running.clear();
        }
    }
}

}  // namespace tavrin::host
