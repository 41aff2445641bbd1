#include "search/ordering.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace tavrin {

// The tables and their clearing are shared by both copies of the search.
#if !defined(TAVRIN_FAST_PATH)
int history_table[BOARD_CELLS][BOARD_CELLS];
KillerTables killer_moves;

void clear_history() {
    for (auto& row : history_table)
        for (int& entry : row) entry = 0;
}

void clear_killers() { killer_moves = KillerTables{}; }
#endif

TAVRIN_PATH_BEGIN

int rescale_history(int h) {
    for (int i = FIRST_CELL; i <= LAST_CELL; ++i)
        for (int j = FIRST_CELL; j <= LAST_CELL; ++j)
            if (i != j) history_table[i][j] /= HISTORY_DIVISOR;
    return h / HISTORY_DIVISOR;
}

namespace {

// The partition of keys[lo..hi] around the pivot's score, as the plain
// quicksort makes it, leaving i and j where its scans end: each scan runs
// over the keys whose score is above the pivot's (the first) or below it (the
// second). Which keys those are is seldom foreseeable, so with at most 32 keys
// (nearly every list) they are kept as bit sets of positions, one machine
// word on 32-bit processors too, and each scan is one bit search; a swap
// moves the two keys' bits with them.
void partition(OrderKeys& keys, int lo, int hi, uint32_t pivot_score, int& i, int& j) {
    i = lo;
    j = hi;
    if (hi < 32) {
        uint32_t above_set = 0, below_set = 0;
        for (int n = lo; n <= hi; ++n) {
            const uint32_t score = keys[n] >> 8;
            above_set |= static_cast<uint32_t>(score > pivot_score) << n;
            below_set |= static_cast<uint32_t>(score < pivot_score) << n;
        }
        do {
            i += std::countr_zero(~above_set >> i);
            j = 31 - std::countl_zero(~below_set & (~0u >> (31 - j)));
            if (i < j) {
                std::swap(keys[i], keys[j]);
                // Key i was not above the pivot's score, key j not below it.
                const uint32_t pair = 1u << i | 1u << j;
                above_set = (above_set & ~pair) | ((above_set >> j) & 1) << i;
                below_set = (below_set & ~pair) | ((below_set >> i) & 1) << j;
            }
            if (i <= j) {
                ++i;
                --j;
            }
        } while (i <= j);
        return;
    }
    // A key is above every key of the pivot's score exactly when its score is
    // higher, and below them exactly when its score is lower.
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
}

}  // namespace

void sort_moves(OrderKeys& keys, int lo, int hi) {
    if (lo >= hi) return;
    // Two keys: the pivot is the first, and the partition swaps them exactly
    // when the second's score is not below it; it ends with nothing left to
    // sort on either side.
    if (hi == lo + 1) {
        if ((keys[hi] >> 8) >= (keys[lo] >> 8)) std::swap(keys[lo], keys[hi]);
        return;
    }
    int i, j;
    partition(keys, lo, hi, keys[(lo + hi) / 2] >> 8, i, j);
    if (lo < j) sort_moves(keys, lo, j);
    if (i < hi) sort_moves(keys, i, hi);
}

void order_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys) {
    score_moves(list, count, table_from, table_to, keys);
    sort_moves(keys, 0, count - 1);
}

TAVRIN_PATH_END
}  // namespace tavrin
