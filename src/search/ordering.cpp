#include "search/ordering.h"

#include <utility>

namespace tavrin {

int history_table[BOARD_CELLS][BOARD_CELLS];
KillerTables killer_moves;

void clear_history() {
    for (auto& row : history_table)
        for (int& entry : row) entry = 0;
}

void clear_killers() { killer_moves = KillerTables{}; }

int rescale_history(int h) {
    for (int i = FIRST_CELL; i <= LAST_CELL; ++i)
        for (int j = FIRST_CELL; j <= LAST_CELL; ++j)
            if (i != j) history_table[i][j] /= HISTORY_DIVISOR;
    return h / HISTORY_DIVISOR;
}

void sort_moves(OrderKeys& keys, int lo, int hi) {
    if (lo >= hi) return;
    // Two keys: the pivot is the first, and the partition swaps them exactly
    // when the second's score is not below it; it ends with nothing left to
    // sort on either side.
    if (hi == lo + 1) {
        if ((keys[hi] >> 8) >= (keys[lo] >> 8)) std::swap(keys[lo], keys[hi]);
        return;
    }
    int i = lo;
    int j = hi;
    // A key is above every key of the pivot's score exactly when its score is
    // higher, and below them exactly when its score is lower.
    const uint32_t pivot_score = keys[(lo + hi) / 2] >> 8;
    const uint32_t above = pivot_score << 8 | 255;
    const uint32_t below = pivot_score << 8;
    do {
        while (keys[i] > above) ++i;
        while (keys[j] < below) --j;
        if (i < j) std::swap(keys[i], keys[j]);
        if (i <= j) {
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) sort_moves(keys, lo, j);
    if (i < hi) sort_moves(keys, i, hi);
}

void order_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys) {
    score_moves(list, count, table_from, table_to, keys);
    sort_moves(keys, 0, count - 1);
}

}  // namespace tavrin
