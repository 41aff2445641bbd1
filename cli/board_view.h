// Positions for the terminal: the board drawn with files, ranks and square
// numbers, and the legal moves listed.
#pragma once

#include <cstdio>

#include "host/position_text.h"

namespace tavrin::cli {

using host::Position;

// The board with files and ranks, square numbers at the side, seen from
// White's side or, when `from_black`, turned round; `marked` cells (0 for
// none) are highlighted as the last move.
void print_board(FILE* out, const Position& position, int marked_from = 0, int marked_to = 0, bool from_black = false);

// The legal moves in the host's order, numbered, each in numbers and in
// algebraic squares, a capture with the pieces it takes: `tavrin moves` and
// the prompt's `moves` alike.
void print_move_list(FILE* out, const Position& position);

}  // namespace tavrin::cli
