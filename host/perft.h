// Leaf counts of the move tree, two ways, on any number of threads.
//
// The engine's own count (board/legal_moves.h) takes every capture sequence
// the generator lists: a king that can take the same pieces by two routes to
// the same square makes two moves. The distinct count takes, at every node,
// the moves that lead to the same position (the same men and kings of each
// colour, the same side to move) once: the count of the published tables
// that count resulting positions.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "host/position_text.h"

namespace tavrin::host {

enum class PerftCount {
    every_move,  // every generated move, as the engine counts
    distinct,    // the moves of a node with one result counted once
};

// The legal moves of the position, one for each position they lead to: the
// first in generation order of each set with one result. `routes[i]`, when
// given, is how many legal moves lead where list[i] does. Returns the count.
int distinct_moves(const Position& position, MoveList& list, int routes[MAX_MOVES] = nullptr);

// The leaves of the tree of `depth` plies (1 for depth 0). `jobs` threads
// share the subtrees; the count is the same for any number.
uint64_t count_leaves(const Position& position, int depth, PerftCount count, int jobs);

struct DivideLine {
    Move move;
    int routes;  // legal moves merged into this one: 1 but for the distinct count
    uint64_t leaves;
};

// The leaves under each move of the position, `depth` plies in all (the
// move being the first): every legal move in generation order, or for the
// distinct count the moves of distinct_moves.
std::vector<DivideLine> divide_leaves(const Position& position, int depth, PerftCount count, int jobs);

}  // namespace tavrin::host
