// Game processes on POSIX systems: a fork plays the game and writes its output
// into a pipe.
#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "host/game_process.h"

namespace tavrin::host {

// Forks a child that plays the game while the parent keeps the pipe's read end. False means that
// no child was started and no descriptor is left open.
bool start_game_process(const MatchPlayer players[2], const ScheduledGame& game,
                        const MatchOptions& options, size_t index, GameProcess& process) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Empties the stdio buffers first, or the child would begin with a copy of unwritten text and
    // might print it again.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
        const std::string text = play_in_game_process(players, game, options);
        size_t written = 0;
        // A single write may take only part of the text, so the loop goes on from what was
        // accepted.
        while (written < text.size()) {
            const ssize_t n = write(fds[1], text.data() + written, text.size() - written);
            if (n <= 0) _exit(1);
            written += static_cast<size_t>(n);
        }
        _exit(0);
    }
    // The read end reports end of file only once no write end is open, and wait_for_game_process
    // takes that as the end of the game.
    close(fds[1]);
    process = GameProcess{};
    process.pid = pid;
    process.fd = fds[0];
    process.index = index;
    return true;
}

// Reads from every pipe while it waits, since a child blocks in write when its pipe is full. The
// result is a position in `running`, not the game's own `index`.
size_t wait_for_game_process(std::vector<GameProcess>& running) {
    std::vector<pollfd> fds(running.size());
    for (;;) {
        for (size_t i = 0; i < running.size(); ++i) fds[i] = {running[i].fd, POLLIN, 0};
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        for (size_t i = 0; i < running.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = read(running[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                running[i].output.append(buffer, static_cast<size_t>(n));
                continue;
            }
            close(running[i].fd);
            running[i].fd = -1;
            return i;
        }
    }
}

bool finish_game_process(GameProcess& process, int move_cap, MatchGame& played, std::string& error) {
    int status = 0;
    waitpid(process.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFSIGNALED(status) ? "its process died of signal " + std::to_string(WTERMSIG(status))
                                    : "its process failed";
        return false;
    }
    return read_game_process_output(process.output, move_cap, played, error);
}

}  // namespace tavrin::host

#endif
