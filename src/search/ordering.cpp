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

void score_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys) {
    const bool killers = has_killer_slots(ply);
    const int k1_from = killers ? killer_moves.first_from[ply] : 0;
    const int k1_to = killers ? killer_moves.first_to[ply] : 0;
    const int k2_from = killers ? killer_moves.second_from[ply] : 0;
    const int k2_to = killers ? killer_moves.second_to[ply] : 0;
    for (int n = 0; n < count; ++n) {
        const int from = move_from_cell(list[n]);
        const int to = move_to_cell(list[n]);
        int score;
        if (from == table_from && to == table_to)
            score = TT_MOVE_SCORE;
        else if (from == k1_from && to == k1_to)
            score = KILLER1_SCORE;
        else if (from == k2_from && to == k2_to)
            score = KILLER2_SCORE;
        else
            score = history_table[from][to];
        keys[n] = static_cast<uint32_t>(score) << 8 | static_cast<uint32_t>(n);
    }
}

void sort_moves(OrderKeys& keys, int lo, int hi) {
    if (lo >= hi) return;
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

int sole_best_move(const OrderKeys& keys, int count) {
    uint32_t best = keys[0] >> 8;
    int index = 0;
    bool shared = false;
    for (int n = 1; n < count; ++n) {
        const uint32_t score = keys[n] >> 8;
        if (score > best) {
            best = score;
            index = n;
            shared = false;
        } else if (score == best) {
            shared = true;
        }
    }
    return shared ? -1 : order_index(keys[index]);
}

void order_moves(const MoveList& list, int count, int table_from, int table_to, OrderKeys& keys) {
    score_moves(list, count, table_from, table_to, keys);
    sort_moves(keys, 0, count - 1);
}

}  // namespace tavrin
