// Work done in processes of their own, each handing back a text: a match's
// games, an annotation's games or positions. The engines' state is
// process-wide, so searches that run at the same time must not share it; the
// process also keeps the engines' status lines away from the caller's output.
//
// On POSIX systems a worker is a fork that does the work itself. Windows has no
// fork: there a worker is this program started again with its own command line,
// the job's arguments and its output option with a file appended; the program
// must answer them by doing that job and writing its text with
// write_worker_output.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::host {

// How the program started again on Windows is told its task: options of its
// own command line (which the program, not this library, names) and, for a
// program that read its own standard input ("-"), that text again.
struct WorkerCommandLine {
    std::string task_option;    // followed by the task's number
    std::string output_option;  // followed by the file for its output
    std::string standard_input;
};

// Hands a piece of a worker's text back to the program that started it.
using WorkerWrite = std::function<void(std::string_view text)>;

struct WorkerJob {
    std::function<void(const WorkerWrite&)> work;  // the work itself, run by a POSIX fork
    std::vector<std::string> arguments;            // Windows: what the restarted program is told to do
    std::string output_option;                     // Windows: the option naming its output file
    // Windows: the restarted program's standard input, for a program that read
    // its own (its input named "-") and reads it again from its command line.
    std::string standard_input;
};

struct WorkerProcess {
#if defined(_WIN32)
    void* process = nullptr;  // HANDLE
    std::wstring output_path;
#else
    int pid = -1;
    int fd = -1;  // the pipe carrying the output
#endif
    std::string output;  // what it has handed back so far (POSIX: as it comes)
    size_t index = 0;    // the caller's number of its job
};

// Starts the process of `job`; false when none can be started.
bool start_worker_process(const WorkerJob& job, size_t index, WorkerProcess& process);

// Waits up to `timeout_ms` for one of `running` to end and returns its place
// in `running`, or running.size() when none has ended by then.
size_t wait_for_worker_process(std::vector<WorkerProcess>& running, int timeout_ms);

// The whole text that an ended process handed back in `process.output`, or
// false with the reason when it failed. Releases what the process held.
bool finish_worker_process(WorkerProcess& process, std::string& error);

// Ends a process that is still running and releases what it held; the text
// that it handed back before stays in `process.output`.
void stop_worker_process(WorkerProcess& process);

// The restarted program's side on Windows: its text into its output file.
bool write_worker_output(const std::string& path, const std::string& text);

// Called once for each job as it ends: `ok` when its process ended well,
// `output` all that it handed back (or, when stopped or failed, what came
// before), `error` the reason it failed.
using WorkerEnded = std::function<void(size_t index, bool ok, const std::string& output, const std::string& error)>;
// Called whenever the pool has waited a while, with the processes running;
// true ends them all (each reported as ended, not ok) and starts no more jobs.
using WorkerPoll = std::function<bool(const std::vector<WorkerProcess>& running)>;

// Runs jobs 0 to count - 1, each in a process of its own, up to `slots` at a
// time, in order of their numbers.
void run_worker_processes(size_t count, size_t slots, const std::function<WorkerJob(size_t)>& job_of,
                          const WorkerEnded& ended, const WorkerPoll& poll = {});

}  // namespace tavrin::host
