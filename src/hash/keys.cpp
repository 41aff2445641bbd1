#include "hash/keys.h"
namespace tavrin {
uint64_t key_table[KEY_ROWS][KEY_COLUMNS];
void init_keys() {}  // placeholder
void init_keys_with_seed(uint32_t) {}
void seed_random(uint32_t) {}
int random_15() { return 0; }
uint64_t random_key() { return 0; }
uint64_t unique_random_key() { return 0; }
int key_is_new(uint64_t) { return 1; }
uint64_t position_key(const Board&, int) { return 0; }
}  // namespace tavrin
