#include "search/ordering.h"

#include <utility>

#include "board/make_move.h"

namespace tavrin {

int history_table[BOARD_CELLS][BOARD_CELLS];
KillerTables killer_moves;

namespace {

// The search never orders beyond ply 50; the test keeps any other ply from
// touching memory outside the killer tables.
bool has_killer_slots(int at_ply) { return at_ply >= 0 && at_ply < KILLER_PLIES; }

}  // namespace

int history_bonus(int depth) { return depth > 1 ? depth * depth : 1; }

void clear_history() {
    for (auto& row : history_table)
        for (int& entry : row) entry = 0;
}

void clear_killers() { killer_moves = KillerTables{}; }

void update_killers(int from, int to) {
    if (!has_killer_slots(ply)) return;
    KillerTables& k = killer_moves;
    if (k.first_from[ply] == from && k.first_to[ply] == to) return;
    k.second_from[ply] = k.first_from[ply];
    k.second_to[ply] = k.first_to[ply];
    k.first_from[ply] = from;
    k.first_to[ply] = to;
}

void update_history(int from, int to, int depth) {
    int h = history_table[from][to] + history_bonus(depth);
    if (h > HISTORY_LIMIT) {
        // Scale everything down together so that the ranking survives.
        for (int i = FIRST_CELL; i <= LAST_CELL; ++i)
            for (int j = FIRST_CELL; j <= LAST_CELL; ++j)
                if (i != j) history_table[i][j] /= HISTORY_DIVISOR;
        h /= HISTORY_DIVISOR;
    }
    history_table[from][to] = h;
}

void order_moves(MoveList& list, OrderScores& scores, int count, int table_from, int table_to) {
    const bool killers = has_killer_slots(ply);
    const int k1_from = killers ? killer_moves.first_from[ply] : 0;
    const int k1_to = killers ? killer_moves.first_to[ply] : 0;
    const int k2_from = killers ? killer_moves.second_from[ply] : 0;
    const int k2_to = killers ? killer_moves.second_to[ply] : 0;
    for (int n = 0; n < count; ++n) {
        const int from = move_from_cell(list[n]);
        const int to = move_to_cell(list[n]);
        if (from == table_from && to == table_to)
            scores[n] = TT_MOVE_SCORE;
        else if (from == k1_from && to == k1_to)
            scores[n] = KILLER1_SCORE;
        else if (from == k2_from && to == k2_to)
            scores[n] = KILLER2_SCORE;
        else
            scores[n] = history_table[from][to];
    }
    sort_moves(scores, list, 0, count - 1);
}

void sort_moves(OrderScores& scores, MoveList& list, int lo, int hi) {
    // The exact partition matters: equal scores come out in the order it
    // leaves them, and the search result depends on that order.
    if (lo >= hi) return;
    int i = lo;
    int j = hi;
    const int pivot = scores[(lo + hi) / 2];
    do {
        while (scores[i] > pivot) ++i;
        while (scores[j] < pivot) --j;
        if (i < j) {
            std::swap(scores[i], scores[j]);
            std::swap(list[i], list[j]);
        }
        if (i <= j) {
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) sort_moves(scores, list, lo, j);
    if (i < hi) sort_moves(scores, list, i, hi);
}

}  // namespace tavrin
