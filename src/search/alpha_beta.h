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

// Whether a stop flag (null for none) is raised: the one reading of a stop
// flag, the search's own and its hosts'. Another thread or a signal handler
// may raise it at any time, so each call reads it afresh; an atomic load
// keeps the compiler from hoisting the read out of the recursion.
inline bool stop_flag_raised(const int* flag) {
    return flag != nullptr && __atomic_load_n(flag, __ATOMIC_RELAXED) != 0;
}

// True when the host has asked the search to stop.
bool stop_requested();

// The search of `board` with `side` (WHITE or BLACK) to move; `board` is left
// as it is.
int alpha_beta(Board& board, int depth, int alpha, int beta, int side, int in_iid);

}  // namespace tavrin
