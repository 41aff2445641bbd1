// Square numbers, the names the host and the status lines give the playable
// cells (1 to 32, four to a rank from Black's back rank), and the move
// notation of the status lines.
#pragma once

#include "board/board.h"

namespace tavrin {

// Square number 1..32 of a playable cell.
int cell_to_square(int cell);
// Playable cell of a square number, or 0 for a number outside 1..32.
int square_to_cell(int square);

inline constexpr int NOTATION_SIZE = 6;  // "%2d%c%2d" and a NUL
// The move's from and to square numbers, '-' for a quiet move and 'x' for a
// capture, each number right-aligned in two characters.
void move_notation(const Move& move, char text[NOTATION_SIZE]);

}  // namespace tavrin
