// Move ordering: the table move first, then the two killers of the ply, then
// the rest by history.
#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"
#include "board/cpu_path.h"
#include "board/make_move.h"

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

void clear_history();
void clear_killers();

TAVRIN_PATH_BEGIN

// The search never orders beyond ply 50; the test keeps any other ply from
// touching memory outside the killer tables.
inline bool has_killer_slots(int at_ply) { return at_ply >= 0 && at_ply < KILLER_PLIES; }

inline int history_bonus(int depth) { return depth > 1 ? depth * depth : 1; }

inline void update_killers(int from, int to) {
    if (!has_killer_slots(ply)) return;
    KillerTables& k = killer_moves;
    if (k.first_from[ply] == from && k.first_to[ply] == to) return;
    k.second_from[ply] = k.first_from[ply];
    k.second_to[ply] = k.first_to[ply];
    k.first_from[ply] = from;
    k.first_to[ply] = to;
}

// Every entry and then `h` divided alike, so that the ranking survives.
int rescale_history(int h);

inline void update_history(int from, int to, int depth) {
    const int h = history_table[from][to] + history_bonus(depth);
    history_table[from][to] = h > HISTORY_LIMIT ? rescale_history(h) : h;
}

// The key of each of the first `count` moves, in list order. The table move
// is (-1, -1) when the node has none.
inline void score_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys) {
    const bool killers = has_killer_slots(ply);
    const int k1_from = killers ? killer_moves.first_from[ply] : 0;
    const int k1_to = killers ? killer_moves.first_to[ply] : 0;
    const int k2_from = killers ? killer_moves.second_from[ply] : 0;
    const int k2_to = killers ? killer_moves.second_to[ply] : 0;
    for (int n = 0; n < count; ++n) {
        const int from = move_from_cell(list[n]);
        const int to = move_to_cell(list[n]);
        // The table move before the first killer before the second before
        // the history, chosen without branches: which applies is seldom
        // foreseeable.
        int score = history_table[from][to];
        score = ((from == k2_from) & (to == k2_to)) ? KILLER2_SCORE : score;
        score = ((from == k1_from) & (to == k1_to)) ? KILLER1_SCORE : score;
        score = ((from == table_from) & (to == table_to)) ? TT_MOVE_SCORE : score;
        keys[n] = static_cast<uint32_t>(score) << 8 | static_cast<uint32_t>(n);
    }
}

// Quicksort of keys[lo..hi] by descending score. Equal scores come out in
// the order its partition leaves them, which the search depends on: the
// steps are those of the plain quicksort of moves and scores together, so
// the indices come out in the order in which that sort leaves the moves.
void sort_moves(OrderKeys& keys, int lo, int hi);

// The list index of the move whose score no other move reaches, or -1 when
// the highest score is shared. Sorting puts such a move first, so a node can
// search it before sorting and need not sort at all when it cuts off. The
// scores come in no foreseeable order: no branch depends on them.
inline int sole_best_move(const OrderKeys& keys, int count) {
    uint32_t best = keys[0] >> 8;
    int index = 0;
    unsigned shared = 0;
    for (int n = 1; n < count; ++n) {
        const uint32_t score = keys[n] >> 8;
        const unsigned higher = score > best;
        shared = (shared | (score == best)) & (higher ^ 1u);
        index = higher ? n : index;
        best = higher ? score : best;
    }
    return shared ? -1 : order_index(keys[index]);
}

// score_moves and sort_moves over the whole list.
void order_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys);

TAVRIN_PATH_END
}  // namespace tavrin
