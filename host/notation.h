// Moves as text: the host's numbers ("22-18", "22x15") or algebraic squares
// ("c3-d4", "c3:e5"), and a move described whole for a person.
#pragma once

#include <string>

#include "board/board.h"
#include "host/position_text.h"

namespace tavrin::host {

// The squares the mover stands on: its origin, then each landing square of a
// capture (only the destination for a quiet move). Returns the count.
int move_squares(const Move& move, int squares[MAX_CAPTURES + 1]);

// The move from its origin to its destination, or through every landing square
// when `whole`. Quiet moves use '-', captures 'x' in numbers and ':' in
// algebraic squares.
std::string move_text(const Move& move, bool algebraic, bool whole = false);

// The move as a record writes it: its two ends, or its whole path when another
// legal move of `position` has the same two ends.
std::string record_move_text(const Position& position, const Move& move, bool algebraic);

// "c3:e5:g7 (22x15x8), takes d4 f6, crowned": both notations, the captured
// pieces and a promotion.
std::string describe_move(const Move& move);

}  // namespace tavrin::host
