// One match game in a worker process of its own (worker_process.h): the
// engines' state is process-wide, so games that run at the same time must not
// share it. A game process hands back its output: the game's move times and
// its PDN record.
//
// On Windows the worker is this program started again with its own command
// line and the two options of MatchOptions::worker appended, one with the
// game's round and one with a file for its output; the program must answer
// them with play_game_process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/match.h"

namespace tavrin::host {

struct ScheduledGame {
    const Opening* opening;
    bool first_is_white;
    int round;  // 1-based place in the whole match's schedule
};

// The match's games in order. Game i (0-based) plays opening i / 2, the first
// engine White when i is even; a shard keeps whole pairs.
std::vector<ScheduledGame> schedule_games(const std::vector<Opening>& openings, const MatchOptions& options);

// Called once for each scheduled game as it ends: with the game, or with null
// and the reason it gave no record.
using GameEnded = std::function<void(size_t index, MatchGame* game, const std::string& error)>;

// Plays each game in a process of its own, up to options.concurrency at a time.
void play_games_in_processes(const MatchPlayer players[2], const std::vector<ScheduledGame>& games,
                             const MatchOptions& options, const GameEnded& ended);

// Plays `game` here and gives the output a game process hands back.
std::string play_in_game_process(const MatchPlayer players[2], const ScheduledGame& game, const MatchOptions& options);
// The game that a game process's output describes, or false with the reason.
bool read_game_process_output(const std::string& output, int move_cap, MatchGame& played, std::string& error);

// The work of a Windows game process: plays the game of `round` in the match's
// schedule and writes its output into the file `output_path`. Returns the
// process's exit status: 0 when the output was written.
int play_game_process(const MatchPlayer players[2], const std::vector<Opening>& openings, const MatchOptions& options,
                      int round, const std::string& output_path);

}  // namespace tavrin::host
