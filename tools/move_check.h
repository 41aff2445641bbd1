// Judging a move that an engine played through its exports: which legal move
// the board and the record it handed back stand for.
#pragma once

#include "board/board.h"
#include "engine/tavrin.h"

namespace tavrin::cli {

// The legal moves of `side`: its captures, or its quiet moves when it has none.
int legal_moves(const Board& board, int side, MoveList& list);

// Pieces of one colour (WHITE or BLACK) on the board.
int count_pieces(const Board& board, int colour);

// Index in `list` of the move whose from square, to square and capture count
// are those of `record` and which turns `before` into `after`; -1 when no
// legal move does. Two captures with the same ends and count are told apart
// by the board they leave.
int played_move(const Board& before, const MoveList& list, int count, const HostMove& record,
                const Board& after);

}  // namespace tavrin::cli
