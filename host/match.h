// A match between two engines: every opening played twice with the colours
// swapped, each game in a process of its own, the score and an Elo estimate.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/engine_library.h"
#include "host/openings.h"
#include "host/pdn.h"

namespace tavrin::host {

struct MatchOptions {
    int games = 0;  // 0: each opening twice
    double seconds = 0.1;
    double max_seconds = 0;  // hard limit per move, 0 for none
    int move_cap = DEFAULT_MOVE_CAP;
    int concurrency = 1;
};

struct MatchPlayer {
    EngineLibrary engine;
    std::string name;  // as the records show it
};

struct MatchResult {
    int wins = 0, draws = 0, losses = 0;  // of the first engine
    int failed = 0;                       // games whose process gave no record
    std::vector<GameRecord> games;        // in the order they were scheduled
};

// Plays the match of `players[0]` against `players[1]`, writing a progress
// line to `progress` (null for none) after every game.
MatchResult run_match(const MatchPlayer players[2], const std::vector<Opening>& openings,
                      const MatchOptions& options, FILE* progress);

struct EloEstimate {
    double difference;  // of the first engine over the second
    double margin;      // half the 95% interval
    bool bounded;       // false when every game went one way: no finite estimate
};

// The logistic Elo difference of the score fraction and the 95% margin from
// the spread of the game results.
EloEstimate elo_estimate(int wins, int draws, int losses);

// One game of the match: the opening, then the engines in turn, the first
// player with White when `first_is_white`.
GameRecord play_match_game(const MatchPlayer players[2], const Opening& opening,
                           bool first_is_white, const MatchOptions& options);

}  // namespace tavrin::host
