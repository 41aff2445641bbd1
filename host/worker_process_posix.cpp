// Worker processes on POSIX systems: a fork does the work and writes its text
// into a pipe.
#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "host/worker_process.h"

namespace tavrin::host {
namespace {

// Reads what the pipe holds now; false at its end (or on an error).
bool read_pipe(WorkerProcess& process) {
    char buffer[4096];
    const ssize_t n = read(process.fd, buffer, sizeof buffer);
    if (n > 0) {
        process.output.append(buffer, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && errno == EINTR) return true;
    close(process.fd);
    process.fd = -1;
    return false;
}

}  // namespace

bool start_worker_process(const WorkerJob& job, size_t index, WorkerProcess& process) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        // Ctrl-C at the terminal reaches the whole process group; a worker
        // just ends, and the program that started it decides what to keep.
        std::signal(SIGINT, SIG_DFL);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
        // Each piece goes at once, so that the program sees the work advance
        // and keeps what was done should the worker be stopped.
        job.work([fd = fds[1]](std::string_view text) {
            size_t written = 0;
            while (written < text.size()) {
                const ssize_t n = write(fd, text.data() + written, text.size() - written);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) _exit(1);
                written += static_cast<size_t>(n);
            }
        });
        _exit(0);
    }
    close(fds[1]);
    process = WorkerProcess{};
    process.pid = pid;
    process.fd = fds[0];
    process.index = index;
    return true;
}

size_t wait_for_worker_process(std::vector<WorkerProcess>& running, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<pollfd> fds(running.size());
    for (;;) {
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() < 0) return running.size();
            wait_ms = static_cast<int>(left.count());
        }
        for (size_t i = 0; i < running.size(); ++i) fds[i] = {running[i].fd, POLLIN, 0};
        const int ready = poll(fds.data(), fds.size(), wait_ms);
        // A signal (Ctrl-C) ends the wait early, so that the caller sees it at once.
        if (ready < 0 && timeout_ms >= 0) return running.size();
        if (ready <= 0) continue;
        for (size_t i = 0; i < running.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && !read_pipe(running[i])) return i;
    }
}

bool finish_worker_process(WorkerProcess& process, std::string& error) {
    while (process.fd >= 0 && read_pipe(process)) {}
    int status = 0;
    while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {}
    process.pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFSIGNALED(status) ? "its process died of signal " + std::to_string(WTERMSIG(status))
                                    : "its process failed";
        return false;
    }
    return true;
}

void stop_worker_process(WorkerProcess& process) {
    if (process.pid > 0) kill(process.pid, SIGKILL);
    std::string ignored;
    finish_worker_process(process, ignored);
}

}  // namespace tavrin::host

#endif
