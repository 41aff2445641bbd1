// A match between two engines: every opening played twice with the colours
// swapped, each game in a process of its own, with the move times kept.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/egdb_probe.h"
#include "host/engine_library.h"
#include "host/levels.h"
#include "host/match_stats.h"
#include "host/openings.h"
#include "host/pdn.h"
#include "host/worker_process.h"

namespace tavrin::host {

struct MatchOptions {
    int games = 0;  // 0: each opening twice
    double seconds = 0.1;
    double max_seconds = 0;  // hard limit per move, 0 for none
    int move_cap = DEFAULT_MOVE_CAP;
    int concurrency = 1;
    // This run plays only pairs k (0-based) with k % shards == shard - 1, so
    // that several runs share a match; rounds keep their numbers in the whole.
    int shard = 1, shards = 1;
    // The random draws of the levels below the full engine and of the random
    // mover, each move's from this, the game's round and the ply: a match
    // replays from its seed.
    uint64_t seed = 1;
    // Windows: how a game process is told its game (the round), and the
    // openings' text when it came from standard input.
    WorkerCommandLine worker;
    // Raised (by Ctrl-C) to end the match: the games under way are dropped
    // and no more are started; null for none.
    const int* stop = nullptr;
    // A game that reaches a position of the endgame database in this folder
    // ends with the database's result (adjudicate_by_database); empty for none.
    std::string adjudicate_folder;
};

// How the Termination tag of a game adjudicated by the database begins.
inline constexpr std::string_view ADJUDICATED_TERMINATION = "adjudicated by the endgame database";

// Ends `game` with the database's result when its position is one the
// database holds, a comment naming the result beside it in `comment`: every
// position, captures to make or not, once its pieces are few enough. A win
// that a tournament draw rule could end drawn sooner (draw_rules.h) is
// played on, so that the rule, or a later position, decides it. True when
// the game was ended.
bool adjudicate_by_database(egdb::Database& database, Game& game, std::string& comment);

// The games whose Termination says the database adjudicated them.
int count_adjudicated(const std::vector<GameRecord>& records);

struct MatchPlayer {
    EngineLibrary engine;
    std::string name;  // as the records show it
    // Below FULL_LEVEL the built-in engine's move at that level (levels.h),
    // whatever `engine` is; FULL_LEVEL asks `engine` through its getmove.
    int level = FULL_LEVEL;
    bool random = false;  // a random legal move instead of any engine's
};

// One game of a match and the time each engine took for each of its moves.
struct MatchGame {
    GameRecord record;
    std::array<std::vector<double>, 2> move_seconds;  // by player: the first engine, the second
};

struct MatchResult {
    std::vector<GameRecord> games;                    // in the order they were scheduled
    std::vector<PlayedGame> played;                   // likewise: their rounds, colours and results
    std::array<std::vector<double>, 2> move_seconds;  // every move of each engine
    int failed = 0;                                   // games whose process gave no record
    int scheduled = 0;                                // games this run was to play
    bool stopped = false;                             // options.stop ended it early
};

// Plays this run's share of the match of `players[0]` against `players[1]`,
// writing a progress line to `progress` (null for none) and calling
// `finished` (when set) with the games so far after each game.
MatchResult run_match(const MatchPlayer players[2], const std::vector<Opening>& openings, const MatchOptions& options,
                      FILE* progress, const std::function<void(const MatchResult&)>& finished = {});

// One game of the match: the opening, then the engines in turn, the first
// player with White when `first_is_white`; `round` seeds its random draws.
MatchGame play_match_game(const MatchPlayer players[2], const Opening& opening, bool first_is_white,
                          const MatchOptions& options, int round = 1);

// The longest and the median of a list of move times (0 for an empty one).
struct MoveTimes {
    double longest = 0, median = 0;
    size_t moves = 0;
};
MoveTimes summarize_move_times(std::vector<double> seconds);

}  // namespace tavrin::host
