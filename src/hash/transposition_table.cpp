#include "hash/transposition_table.h"

#include <cstdlib>

#include "hash/keys.h"
#include "search/ordering.h"

namespace tavrin {

int tt_last_slot = 0;
uint32_t tt_last_check = 0;

namespace {

// Scores of this magnitude or more are mate-like: each read hands them back
// one step nearer zero, so a win found further away counts for less.
constexpr int DECISIVE_ENTRY_SCORE = 4950;

void* zeroed_allocation(std::size_t count, std::size_t size) { return std::calloc(count, size); }

// The last resort when the heap cannot hold even a small table; also the
// table before the first search, so that a probe never meets a missing table.
TTEntry floor_table[TT_FLOOR_ENTRIES];

TTEntry* table = floor_table;
int table_size = TT_FLOOR_ENTRIES;

void release_table() {
    if (table != floor_table) std::free(table);
    table = floor_table;
    table_size = TT_FLOOR_ENTRIES;
}

void clear_floor_table() {
    for (TTEntry& entry : floor_table) entry = TTEntry{};
}

}  // namespace

TTAllocator tt_allocate = zeroed_allocation;

void reset_search_tables() {
    release_table();
    bool allocated = false;
    for (int size = tt_size; size > 0;) {
        if (void* memory = tt_allocate(static_cast<std::size_t>(size), sizeof(TTEntry))) {
            table = static_cast<TTEntry*>(memory);
            table_size = size;
            allocated = true;
            break;
        }
        size = size / 2 >= TT_FLOOR_ENTRIES ? largest_odd_prime(size / 2) : 0;
    }
    if (!allocated) clear_floor_table();
    // A store always follows a probe, but keep the slot inside the new table.
    tt_last_slot = 0;
    clear_killers();
}

int tt_allocated_size() { return table_size; }

const TTEntry& tt_entry(int slot) { return table[slot]; }

int tt_probe(const Board& board, int depth, int& score, int& alpha, int& beta, int& best_from, int& best_to, int side) {
    return tt_probe_key(position_key(board, side), depth, score, alpha, beta, best_from, best_to);
}

int tt_probe_key(uint64_t key, int depth, int& score, int& alpha, int& beta, int& best_from, int& best_to) {
    tt_last_slot = static_cast<int>(slot_of(key, static_cast<uint32_t>(table_size)));
    tt_last_check = static_cast<uint32_t>(key >> 32);
    const TTEntry& entry = table[tt_last_slot];
    if (entry.check != tt_last_check) return 0;
    if (entry.depth >= depth) {
        int s = entry.score;
        if (s >= DECISIVE_ENTRY_SCORE) --s;
        else if (s <= -DECISIVE_ENTRY_SCORE) ++s;
        if (entry.bound == BOUND_EXACT) {
            score = s;
            return 1;
        }
        if (entry.bound == BOUND_LOWER) {
            if (s >= beta) {
                score = s;
                return 1;
            }
            if (s > alpha) alpha = s;
        } else {
            if (s <= alpha) {
                score = s;
                return 1;
            }
            if (s < beta) beta = s;
        }
    }
    // Every matching entry that does not settle the node offers its move, so
    // that a node which finds one never needs an internal deepening search.
    best_from = entry.best_from;
    best_to = entry.best_to;
    return 0;
}

void tt_prefetch(uint64_t key) { __builtin_prefetch(&table[slot_of(key, static_cast<uint32_t>(table_size))]); }

void tt_write(int score, int depth, int alpha, int beta, int best_from, int best_to) {
    TTEntry& entry = table[tt_last_slot];
    if (entry.depth > depth) return;
    entry.check = tt_last_check;
    entry.score = score;
    entry.depth = depth;
    entry.bound = score <= alpha ? BOUND_UPPER : score >= beta ? BOUND_LOWER : BOUND_EXACT;
    entry.best_from = static_cast<uint8_t>(best_from);
    entry.best_to = static_cast<uint8_t>(best_to);
}

}  // namespace tavrin
