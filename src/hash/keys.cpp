#include "hash/keys.h"

#include <ctime>

namespace tavrin {

uint64_t key_table[KEY_ROWS][KEY_COLUMNS];

namespace {

// Our own generator rather than the C library's rand(), so that every build
// draws the same keys from the same seed.
uint32_t random_state = 1;

}  // namespace

void seed_random(uint32_t seed) { random_state = seed; }

int random_15() {
    random_state = random_state * 214013u + 2531011u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
}

uint64_t random_key() {
    // Five 15-bit draws side by side; the top eleven bits of the last fall off.
    uint64_t key = 0;
    for (int shift = 0; shift <= 60; shift += 15) key ^= static_cast<uint64_t>(random_15()) << shift;
    return key;
}

int key_is_new(uint64_t key) {
    for (const auto& row : key_table)
        for (const uint64_t entry : row)
            if (entry == key) return 0;
    return 1;
}

uint64_t unique_random_key() {
    uint64_t key = random_key();
    while (!key_is_new(key)) key = random_key();
    return key;
}

void init_keys_with_seed(uint32_t seed) {
    seed_random(seed);
    // Entries not yet rewritten still take part in the uniqueness test, so a
    // refill from the same seed cannot reproduce the previous table.
    for (auto& row : key_table)
        for (uint64_t& entry : row) entry = unique_random_key();
}

void init_fresh_keys(uint32_t seed) {
    for (auto& row : key_table)
        for (uint64_t& entry : row) entry = 0;
    init_keys_with_seed(seed);
}

void init_keys() { init_keys_with_seed(static_cast<uint32_t>(std::time(nullptr))); }

uint64_t pieces_key(const Board& board) {
    uint64_t key = 0;
    for (int cell = FIRST_CELL; cell <= LAST_CELL; ++cell) {
        const int value = board[cell];
        if (value != OFF_BOARD && value != EMPTY) key ^= key_table[cell][value];
    }
    return key;
}

}  // namespace tavrin
