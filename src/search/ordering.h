// Move ordering: the table move first, then the two killers of the ply, then
// the rest by history.
#pragma once

#include <array>

#include "board/board.h"

namespace tavrin {

inline constexpr int TT_MOVE_SCORE = 999999;
inline constexpr int KILLER1_SCORE = 99999;
inline constexpr int KILLER2_SCORE = 88888;
inline constexpr int HISTORY_LIMIT = 65535;
inline constexpr int HISTORY_DIVISOR = 16;
inline constexpr int KILLER_PLIES = 51;  // plies 0..50: the search reaches ply 50

extern int history_table[BOARD_CELLS][BOARD_CELLS];

struct KillerTables {
    int first_from[KILLER_PLIES];
    int first_to[KILLER_PLIES];
    int second_from[KILLER_PLIES];
    int second_to[KILLER_PLIES];
};
extern KillerTables killer_moves;

using OrderScores = std::array<int, MAX_MOVES>;

int history_bonus(int depth);
void clear_history();
void clear_killers();
void update_killers(int from, int to);
void update_history(int from, int to, int depth);

// Scores the first `count` moves and sorts them best first. The table move is
// (-1, -1) when the node has none.
void order_moves(MoveList& list, OrderScores& scores, int count, int table_from, int table_to);

// Quicksort of moves and scores together by descending score, on lo..hi.
void sort_moves(OrderScores& scores, MoveList& list, int lo, int hi);

}  // namespace tavrin
