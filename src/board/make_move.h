// Playing a move, taking it back, and the quick capture test.
#pragma once

#include "board/board.h"

namespace tavrin {

// Moves made below the root of the current search.
extern int ply;

void make_move(Board& board, const Move& move);
// Takes back the move last made on this board.
void unmake_move(Board& board, const Move& move);

// 1 when a king on `cell` could capture a piece of colour `enemy` along the
// diagonal `line` (4 or 5), in either direction; the cell itself is not read.
int capture_on_line(const Board& board, int cell, int line, int enemy);

// 1 when `side` has at least one capture; 0 otherwise or for an invalid side.
int has_capture(const Board& board, int side);

}  // namespace tavrin
