// Every complete capture sequence of a side under the Russian rules.
#pragma once

#include "board/board.h"
#include "board/cpu_path.h"

namespace tavrin {
TAVRIN_PATH_BEGIN

// Writes every capture sequence of `side` from list[0] on, in depth-first
// order (origin cell ascending, then direction, then landing cell nearest
// first). Returns the count (never more than MAX_MOVES); 0 when the side has
// no capture or is neither WHITE nor BLACK. The pieces taken so far in a
// sequence are marked in sets of its own; the board is only read.
int generate_captures(const Board& board, MoveList& list, int side);

// The same into a list of `capacity` entries (at most MAX_MOVES): the
// generator stops when the list is full.
int generate_captures(const Board& board, Move* list, int capacity, int side);

// The count generate_captures would return, without writing any move.
int count_captures(const Board& board, int side);

TAVRIN_PATH_END
}  // namespace tavrin
