// Random 64-bit position keys (XOR of one key per cell and cell value).
#pragma once

#include <cstdint>

#include "board/board.h"

namespace tavrin {

inline constexpr int KEY_ROWS = 47;
inline constexpr int KEY_COLUMNS = 17;

extern uint64_t key_table[KEY_ROWS][KEY_COLUMNS];

// Seeds the generator with the wall-clock seconds and fills key_table anew.
void init_keys();
// The same with a given seed, for reproducible searches.
void init_keys_with_seed(uint32_t seed);
// The keys a new process draws from the seed, whatever was drawn before: a
// refill depends on the keys it replaces, so the table is emptied first.
void init_fresh_keys(uint32_t seed);

// The pseudo-random generator: 15-bit draws from a 32-bit linear congruence,
// the same on every build.
void seed_random(uint32_t seed);
int random_15();

uint64_t random_key();
uint64_t unique_random_key();
int key_is_new(uint64_t key);

// The key of the pieces alone: the entries of every occupied cell XORed.
uint64_t pieces_key(const Board& board);

// The key of a position from the key of its pieces: BLACK to move
// complements it.
inline uint64_t key_for_side(uint64_t pieces, int side) { return side == BLACK ? ~pieces : pieces; }

// Key of the position with `side` to move, computed from the whole board.
inline uint64_t position_key(const Board& board, int side) { return key_for_side(pieces_key(board), side); }

}  // namespace tavrin
