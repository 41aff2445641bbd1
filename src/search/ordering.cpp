#include "search/ordering.h"
namespace tavrin {
int history_table[BOARD_CELLS][BOARD_CELLS];
KillerTables killer_moves;
int history_bonus(int depth) { return depth > 1 ? depth * depth : 1; }
void clear_history() {}  // placeholder
void clear_killers() {}
void update_killers(int, int) {}
void update_history(int, int, int) {}
void order_moves(MoveList&, OrderScores&, int, int, int) {}
void sort_moves(OrderScores&, MoveList&, int, int) {}
}  // namespace tavrin
