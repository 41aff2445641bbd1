// One match game in a process of its own. The engines' state is process-wide,
// so games that run at the same time must not share it; the process also keeps
// the engines' status lines away from the match's progress line. A game
// process hands back its output: the game's move times and its PDN record.
//
// On POSIX systems the process is a fork that plays the game itself. Windows
// has no fork: there the process is this program started again with its own
// command line and two options appended, GAME_PROCESS_OPTION with the game's
// round and GAME_OUTPUT_OPTION with a file for its output; the program must
// answer them with play_game_process.
#pragma once

#include <string>
#include <vector>

#include "host/match.h"

namespace tavrin::host {

inline constexpr const char* GAME_PROCESS_OPTION = "--game-process";
inline constexpr const char* GAME_OUTPUT_OPTION = "--game-output";

struct ScheduledGame {
    const Opening* opening;
    bool first_is_white;
    int round;  // 1-based place in the whole match's schedule
};

struct GameProcess {
#if defined(_WIN32)
    void* process = nullptr;  // HANDLE
    std::wstring output_path;
#else
    int pid = -1;
    int fd = -1;  // the pipe carrying the output
    std::string output;
#endif
    size_t index = 0;  // into this run's schedule
};

// Plays `game` here and gives the output a game process hands back.
std::string play_in_game_process(const MatchPlayer players[2], const ScheduledGame& game,
                                 const MatchOptions& options);
// The game that a game process's output describes, or false with the reason.
bool read_game_process_output(const std::string& output, int move_cap, MatchGame& played,
                              std::string& error);

// The work of a Windows game process: plays the game of `round` in the match's
// schedule and writes its output into the file `output_path`. Returns the
// process's exit status: 0 when the output was written.
int play_game_process(const MatchPlayer players[2], const std::vector<Opening>& openings,
                      const MatchOptions& options, int round, const std::string& output_path);

// Starts the process that plays `game`; false when none can be started.
bool start_game_process(const MatchPlayer players[2], const ScheduledGame& game,
                        const MatchOptions& options, size_t index, GameProcess& process);

// Waits until one of `running` has ended; returns its place in `running`.
size_t wait_for_game_process(std::vector<GameProcess>& running);

// The game that an ended game process gave, or false with the reason when it
// failed or gave nothing readable. Releases what the process held.
bool finish_game_process(GameProcess& process, int move_cap, MatchGame& played, std::string& error);

}  // namespace tavrin::host
