// The legal moves of a position, for everything outside the search: a side
// that can capture must, so its moves are its captures when it has one and
// its quiet moves otherwise, each in its generator's order.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace tavrin {

// The legal moves of `side` from list[0] on. Returns the count.
int generate_legal_moves(const Board& board, MoveList& list, int side);
int generate_legal_moves(const PieceSets& sets, MoveList& list, int side);

// The count generate_legal_moves would return, without writing any move.
int count_legal_moves(const Board& board, int side);
int count_legal_moves(const PieceSets& sets, int side);

// Whether `side` has a legal move at all.
bool has_legal_move(const PieceSets& sets, int side);

// The sets of a board, and the sets after a move made on it, for a caller
// that keeps the sets of the positions it walks through.
PieceSets sets_of_board(const Board& board);
PieceSets sets_after_move(const PieceSets& sets, const Move& move);

// Number of move sequences of `depth` moves from the position, each generated
// move counted (captures reaching the same end by different paths count once
// per path).
uint64_t perft(const Board& board, int side, int depth);

}  // namespace tavrin
