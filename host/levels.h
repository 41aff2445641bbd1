// Strength levels: the host's way of choosing the engine's move for a weaker
// opponent. The engine itself never changes: level 8 is its own move, and the
// levels below search every legal move's position with the built-in engine to
// a shallow depth and pick, with a seeded random draw, among the moves near
// the best by that search.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "host/engine_calls.h"
#include "host/position_text.h"

namespace tavrin::host {

inline constexpr int MIN_LEVEL = 1;
inline constexpr int FULL_LEVEL = 8;  // the engine at the chosen time, as getmove plays

// How a level below FULL_LEVEL chooses, in engine points (a man 200).
struct LevelRule {
    int plies;        // how far each move is searched: the move and the replies after it
    int margin;       // moves at most this far below the best are candidates; 0: the engine's own pick
    int temperature;  // candidates are drawn with weight exp(-(best - value) / temperature)
    int blunder;      // per mille: a random legal move instead
};

// The rule of a level from MIN_LEVEL to FULL_LEVEL - 1.
const LevelRule& level_rule(int level);

struct LevelRequest {
    int level = FULL_LEVEL;
    // The whole choice's budget: a level below FULL_LEVEL never searches
    // longer; FULL_LEVEL reads it as getmove does (finishing its iteration).
    double seconds = 1.0;
    int depth = 0;              // FULL_LEVEL only: > 0 searches to this depth instead
    const int* stop = nullptr;  // raised: choose now among the moves searched so far
    uint64_t seed = 0;          // the random draws of this move
};

struct LevelMove {
    Move move{};
    bool forced = false;   // the only legal move, played without a search
    int plies = 0;         // how far every move was searched (0: by the evaluation alone)
    int value = 0;         // the chosen move's value by that search, the mover's view
    int best = 0;          // the best move's value
    int candidates = 0;    // the moves within the margin
    bool blunder = false;  // a random move drawn instead of a candidate
};

// The move of `level` in `position`; false when the side to move has none.
bool choose_level_move(const Position& position, const LevelRequest& request, LevelMove& chosen);

// The move of a level below FULL_LEVEL as an engine's answer, so that a host
// takes it as it takes getmove's: the move and a closing status line with the
// depth searched and the move's value. False, with the reason, when the side
// to move has no move.
bool level_answer(const Position& position, const LevelRequest& request, EngineAnswer& answer, LevelMove& chosen,
                  std::string& error);

// A legal move drawn evenly by `seed`, the opponent that measures level 1;
// false when there is none.
bool random_move(const Position& position, uint64_t seed, Move& move);

// A seed for one move of a game from the game's own seed and where it stands,
// so that each move draws afresh and a game replays from its seed.
uint64_t move_seed(uint64_t game_seed, uint64_t round, uint64_t ply);

}  // namespace tavrin::host
