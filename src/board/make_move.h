// Playing a move, taking it back, and the quick capture test.
#pragma once

#include "board/board.h"

namespace tavrin {

// Moves made below the root of the current search.
extern int ply;

// The origin is emptied before the destination is written, and the other way
// round when taking back, so that a sequence that ends on its own origin
// (round a ring of enemy pieces) leaves the piece there.
inline void make_move(Board& board, const Move& move) {
    board[packed_cell(move.from)] = EMPTY;
    board[packed_cell(move.to)] = packed_code(move.to);
    for (int k = 0; k < capture_count(move); ++k) board[packed_cell(move.captured[k])] = EMPTY;
    ++ply;
}

// Takes back the move last made on this board.
inline void unmake_move(Board& board, const Move& move) {
    board[packed_cell(move.to)] = EMPTY;
    board[packed_cell(move.from)] = packed_code(move.from);
    for (int k = 0; k < capture_count(move); ++k) board[packed_cell(move.captured[k])] = packed_code(move.captured[k]);
    --ply;
}

// 1 when a king on `cell` could capture a piece of colour `enemy` along the
// diagonal `line` (4 or 5), in either direction; the cell itself is not read.
int capture_on_line(const Board& board, int cell, int line, int enemy);

// 1 when `side` has at least one capture; 0 otherwise or for an invalid side.
int has_capture(const Board& board, int side);

}  // namespace tavrin
