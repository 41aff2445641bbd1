// Long runs of an engine through its three exports: self-play games checked
// move by move, and a memory run over many move requests. Reports go to `out`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "host/engine_library.h"
#include "host/position_text.h"

namespace tavrin::cli {

struct SoakGames {
    long games = 100;
    double seconds = 0.003;  // budget of every move
    double max_seconds = 0;  // hard limit of every move, 0 for none
    uint32_t seed = 1;
    int max_plies = 150;  // a game still going after this many plies is drawn
    int max_opening_plies = 4;
    // Raised (by Ctrl-C) to end the run after the move under way; null for none.
    const int* stop = nullptr;
    // A line rewritten after each game, for a terminal; null for none.
    FILE* progress = nullptr;
};

// Plays the games engine against engine, each from the start position after
// up to max_opening_plies random moves drawn from the seed, until a side has
// no move or a draw by the host's rules (threefold repetition, fifteen moves
// by each side with kings only, the tournament draws of the endings and of a
// lone king, the ply cap). After every move it checks that the move is legal,
// that the board handed back is the position after it, that the record's
// capture count is the number of pieces removed, that no side gains a piece,
// that islegal accepts the move's two squares and that the status text stays
// within its buffer. The first violation is reported with the position in
// FEN; the result is then 1, else 0. Stopped, it reports what was checked
// until then and returns 130.
int soak_games(const host::EngineLibrary& engine, const SoakGames& options, FILE* out);

// One move request for the side to move, checked as soak_games describes,
// its stop flag raised after `max_seconds` when that is positive. Returns what
// went wrong, or an empty text with the move in `played`.
std::string play_checked_move(const host::EngineLibrary& engine, double seconds, const host::Position& position,
                              Move& played, double max_seconds = 0);

// The start position after up to `max_plies` random legal moves.
host::Position random_opening(std::mt19937& random, int max_plies);

struct SoakMemory {
    long calls = 10000;
    double seconds = 0.0;  // budget of every move
    uint32_t seed = 1;
    long margin_kb = 8192;      // allowed growth of the resident memory
    const int* stop = nullptr;  // as SoakGames::stop
};

// Move requests with the hash size changing among small and large values,
// the largest included, each move checked as in soak_games. The resident
// memory must never exceed what it was before the first request by more than
// the table in use and the margin, nor what it was at the first request of
// the same hash size by more than the margin. Then the largest table is asked
// for with the address space limited below its size: the engine must fall
// back to a smaller table and still play. Result 1 on a violation, else 0;
// stopped, the requests made so far are reported and the result is 130.
int soak_memory(const host::EngineLibrary& engine, const SoakMemory& options, FILE* out);

}  // namespace tavrin::cli
