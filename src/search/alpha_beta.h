// The recursive negamax search with alpha-beta pruning.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace tavrin {

inline constexpr int PLY_LIMIT = 50;

// alpha_beta calls since the search began (stopped calls are not counted).
extern int64_t node_count;
// The best move of the last node searched at ply 0.
extern Move root_best_move;
// The host's stop flag for the current request; null means never stopped.
extern const int* play_now;

// True when the host has asked the search to stop. The flag is written by
// another thread, so each call reads it afresh.
bool stop_requested();

// The search of `board` with `side` (WHITE or BLACK) to move; `board` is left
// as it is.
int alpha_beta(Board& board, int depth, int alpha, int beta, int side, int in_iid);

}  // namespace tavrin
