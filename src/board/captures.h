// Every complete capture sequence of a side under the Russian rules.
#pragma once

#include "board/board.h"

namespace tavrin {

// Writes every capture sequence of `side` from list[0] on, in depth-first
// order (origin cell ascending, then direction, then landing cell nearest
// first). Returns the count (never more than MAX_MOVES); 0 when the side has
// no capture or is neither WHITE nor BLACK. The board is marked while the
// sequences are built and comes back exactly as it went in.
int generate_captures(Board& board, MoveList& list, int side);

// The same into a list of `capacity` entries (at most MAX_MOVES): the
// generator stops when the list is full, its marks on the board undone.
int generate_captures(Board& board, Move* list, int capacity, int side);

// The count generate_captures would return, without writing any move.
int count_captures(Board& board, int side);

}  // namespace tavrin
