// Positions for the terminal: the board drawn with files, ranks and square
// numbers, and the position named by a command's --fen option.
#pragma once

#include <cstdio>

#include "host/position_text.h"

namespace tavrin::cli {

using host::Position;

// The board from White's side with files and ranks, square numbers at the
// side; `marked` cells (0 for none) are highlighted as the last move.
void print_board(FILE* out, const Position& position, int marked_from = 0, int marked_to = 0);

// Reads "--fen FEN" style options: returns the position of --fen, or the
// start position; prints the error and returns false for a bad FEN.
bool position_from_args(int argc, char** argv, Position& position);

}  // namespace tavrin::cli
