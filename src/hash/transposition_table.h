// The table of search results, one entry per slot, replaced by depth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"
#include "settings/settings.h"

namespace tavrin {

enum : int { BOUND_UPPER = 0, BOUND_LOWER = 1, BOUND_EXACT = 2 };

// A requested depth no entry reaches: the probe only reports the stored move.
inline constexpr int PROBE_MOVE_ONLY = 51;

struct TTEntry {
    uint32_t check;  // high half of the position key
    int32_t score : 14;
    int32_t depth : 8;
    uint32_t bound : 4;
    uint8_t best_from;
    uint8_t best_to;
};
static_assert(sizeof(TTEntry) == 12, "a table entry is 12 bytes");

extern int tt_last_slot;
extern uint32_t tt_last_check;

// Frees the previous table, allocates tt_size zero-filled entries and clears
// the killers. When that much memory is not to be had, it takes the largest
// prime at or below half the size, and so on; below TT_FLOOR_ENTRIES it falls
// back to a built-in table of that size, so a search always has a table.
void reset_search_tables();

inline constexpr int TT_FLOOR_ENTRIES = 8191;  // a prime

// Zero-filling allocation of the table, as calloc; a null result counts as
// "not enough memory". Tests replace it to simulate a lack of memory; the
// memory it returns is released with free.
using TTAllocator = void* (*)(std::size_t count, std::size_t size);
extern TTAllocator tt_allocate;

// Number of entries of the table in use (the built-in floor table before the
// first search).
int tt_allocated_size();
// The entry in a slot of the table in use, for inspection.
const TTEntry& tt_entry(int slot);

// Returns 1 when the entry settles the node (score set); otherwise may narrow
// alpha or beta and report the stored move in best_from / best_to.
int tt_probe(const Board& board, int depth, int& score, int& alpha, int& beta, int& best_from, int& best_to, int side);

// The same for a position whose key (position_key of the board and the side
// to move) the caller already holds.
int tt_probe_key(uint64_t key, int depth, int& score, int& alpha, int& beta, int& best_from, int& best_to);

// The slot of a key in a table of `size` entries: the key's 64-bit remainder.
inline uint32_t slot_of(uint64_t key, uint32_t size) {
#if defined(__i386__) && defined(__GNUC__)
    // The compiler would call a 64-bit division routine. Two 32-bit divisions
    // give the same remainder: the high word's remainder is below the size,
    // so the second quotient fits in 32 bits and `div` cannot overflow.
    const auto high_rest = static_cast<uint32_t>(key >> 32) % size;
    uint32_t quotient, rest;
    asm("divl %[size]"
        : "=a"(quotient), "=d"(rest)
        : [size] "rm"(size), "a"(static_cast<uint32_t>(key)), "d"(high_rest)
        : "cc");
    return rest;
#else
    return static_cast<uint32_t>(key % size);
#endif
}

// Starts loading the slot of `key` into the cache, so that a probe to come
// does not wait for memory; it changes nothing.
void tt_prefetch(uint64_t key);

// Writes into the slot of the last probe, unless the slot holds a deeper entry.
void tt_write(int score, int depth, int alpha, int beta, int best_from, int best_to);

// Stores into the slot of the last probe, unless the slot holds a deeper
// entry. Depth-1 results are cheaper to recompute than the slots they would
// take, and most nodes have depth 1, so that test comes before any call.
inline void tt_store(int score, int depth, int alpha, int beta, int best_from, int best_to) {
    if (depth > 1) tt_write(score, depth, alpha, beta, best_from, best_to);
}

}  // namespace tavrin
