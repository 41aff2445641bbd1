// Counting the leaves of the legal-move tree.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace tavrin {

struct PieceSets;

// The legal moves of `side`: its captures, or its quiet moves when it has
// none, in generation order. Returns the count.
int generate_legal_moves(const Board& board, MoveList& list, int side);
int generate_legal_moves(const PieceSets& sets, MoveList& list, int side);

// The count generate_legal_moves would return, without writing any move.
int count_legal_moves(const Board& board, int side);
int count_legal_moves(const PieceSets& sets, int side);

// Number of move sequences of `depth` moves from the position, each generated
// move counted (captures reaching the same end by different paths count once
// per path).
uint64_t perft(const Board& board, int side, int depth);

}  // namespace tavrin
