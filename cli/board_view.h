// Positions for the terminal: the board drawn with files, ranks and square
// numbers.
#pragma once

#include <cstdio>

#include "host/position_text.h"

namespace tavrin::cli {

using host::Position;

// The board with files and ranks, square numbers at the side, seen from
// White's side or, when `from_black`, turned round; `marked` cells (0 for
// none) are highlighted as the last move.
void print_board(FILE* out, const Position& position, int marked_from = 0, int marked_to = 0, bool from_black = false);

}  // namespace tavrin::cli
