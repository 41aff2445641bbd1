// One match game in a process of its own. The engines' state is process-wide,
// so games that run at the same time must not share it; the process also keeps
// the engines' status lines away from the match's progress line. A game
// process hands back the game's PDN record.
//
// On POSIX systems the process is a fork that plays the game itself. Windows
// has no fork: there the process is this program started again with its own
// command line and two options appended, GAME_PROCESS_OPTION with the game's
// number and GAME_RECORD_OPTION with a file for its record; the program must
// answer them with play_game_process (match.h).
#pragma once

#include <string>
#include <vector>

#include "host/match.h"

namespace tavrin::host {

inline constexpr const char* GAME_PROCESS_OPTION = "--game-process";
inline constexpr const char* GAME_RECORD_OPTION = "--game-record";

struct GameProcess {
#if defined(_WIN32)
    void* process = nullptr;  // HANDLE
    std::wstring record_path;
#else
    int pid = -1;
    int fd = -1;  // the pipe carrying the record
    std::string output;
#endif
    size_t index = 0;  // into the match's schedule
};

struct ScheduledGame {
    const Opening* opening;
    bool first_is_white;
    int round;  // 1-based place in the schedule
};

// The record of `game` played here: the work of a game process.
GameRecord play_scheduled_game(const MatchPlayer players[2], const ScheduledGame& game,
                               const MatchOptions& options);

// The work of a Windows game process: plays game `number` (1-based) of the
// match's schedule and writes its PDN record into the file `record_path`.
// Returns the process's exit status: 0 when the record was written.
int play_game_process(const MatchPlayer players[2], const std::vector<Opening>& openings,
                      const MatchOptions& options, int number, const std::string& record_path);

// Starts the process that plays `game`; false when none can be started.
bool start_game_process(const MatchPlayer players[2], const ScheduledGame& game,
                        const MatchOptions& options, size_t index, GameProcess& process);

// Waits until one of `running` has ended; returns its place in `running`.
size_t wait_for_game_process(std::vector<GameProcess>& running);

// The record that an ended game process gave, or false with the reason when it
// failed or gave nothing readable. Releases what the process held.
bool finish_game_process(GameProcess& process, int move_cap, GameRecord& record, std::string& error);

}  // namespace tavrin::host
