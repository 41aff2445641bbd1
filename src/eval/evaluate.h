// The static score of a position.
#pragma once

#include "board/board.h"

namespace tavrin {

// Score of the board from the view of `side` (WHITE or BLACK): a man is worth
// 200, a king 500; a side without pieces scores ply - 5000. Reads the global
// ply; writes nothing.
int evaluate(const Board& board, int side);

}  // namespace tavrin
