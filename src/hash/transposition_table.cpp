#include "hash/transposition_table.h"
namespace tavrin {
int tt_size = 199999;
int tt_last_slot = 0;
uint32_t tt_last_check = 0;
static TTEntry placeholder_entry{};
void reset_search_tables() {}  // placeholder
int tt_allocated_size() { return 0; }
const TTEntry& tt_entry(int) { return placeholder_entry; }
int tt_probe(const Board&, int, int&, int&, int&, int&, int&, int) { return 0; }
void tt_store(int, int, int, int, int, int) {}
}  // namespace tavrin
