// The expected line of play, read back from the transposition table.
#pragma once

#include "board/board.h"

namespace tavrin {

inline constexpr int PV_MAX_MOVES = 10;
inline constexpr int PV_TEXT_SIZE = 256;

// Writes at most ten moves, each as " " and its notation, into `text`.
void build_pv(const Board& board, char text[PV_TEXT_SIZE], int side);

}  // namespace tavrin
