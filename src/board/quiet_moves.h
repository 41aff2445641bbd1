// Non-capturing moves: one-step forward moves of men (crowning on the far
// row) and sliding moves of kings.
#pragma once

#include "board/board.h"
#include "board/cpu_path.h"

namespace tavrin {
TAVRIN_PATH_BEGIN

// Writes every quiet move of `side` from list[0] on, in the fixed order: cells
// ascending; men +4 then +5 (BLACK) or -4 then -5 (WHITE); kings +4, +5, -4,
// -5, nearest first. Returns the count (never more than MAX_MOVES); 0 for a
// side other than WHITE or BLACK.
int generate_moves(const Board& board, MoveList& list, int side);

// The count generate_moves would return, without writing any move.
int count_quiet_moves(const Board& board, int side);

TAVRIN_PATH_END
}  // namespace tavrin
