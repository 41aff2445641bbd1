// Move ordering: the table move first, then the two killers of the ply, then
// the rest by history.
#pragma once

#include <array>
#include <cstdint>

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

// A move's ordering score and its index in the node's list in one word:
// score × 256 + index. Sorting these words puts the indices in the order of
// search while the moves stay where the generator wrote them.
using OrderKeys = std::array<uint32_t, MAX_MOVES>;
static_assert(MAX_MOVES <= 256 && TT_MOVE_SCORE < (1 << 24), "score and index share a 32-bit word");
inline constexpr int order_index(uint32_t key) { return static_cast<int>(key & 255); }
inline constexpr int order_score(uint32_t key) { return static_cast<int>(key >> 8); }

int history_bonus(int depth);
void clear_history();
void clear_killers();
void update_killers(int from, int to);
void update_history(int from, int to, int depth);

// The key of each of the first `count` moves, in list order. The table move
// is (-1, -1) when the node has none.
void score_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys);

// Quicksort of keys[lo..hi] by descending score. Equal scores come out in
// the order its partition leaves them, which the search depends on: the
// steps are those of the plain quicksort of moves and scores together, so
// the indices come out in the order in which that sort leaves the moves.
void sort_moves(OrderKeys& keys, int lo, int hi);

// The list index of the move whose score no other move reaches, or -1 when
// the highest score is shared. Sorting puts such a move first, so a node can
// search it before sorting and need not sort at all when it cuts off.
int sole_best_move(const OrderKeys& keys, int count);

// score_moves and sort_moves over the whole list.
void order_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys);

}  // namespace tavrin
