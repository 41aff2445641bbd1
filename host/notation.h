// Moves as the host writes them, in every command, move list and record: the
// host's numbers ("22-18", "22x15x8") or algebraic squares ("c3-d4",
// "c3:e5:c7"), a capture with every landing square, numbers without the
// engine's padding; and a move described whole for a person.
#pragma once

#include <string>

#include "board/board.h"
#include "host/position_text.h"

namespace tavrin::host {

// The squares the mover stands on: its origin, then each landing square of a
// capture (only the destination for a quiet move). Returns the count.
int move_squares(const Move& move, int squares[MAX_CAPTURES + 1]);

// The move through every square it stands on: '-' between the two squares of
// a quiet move, 'x' between the numbers of a capture, ':' between its
// algebraic squares.
std::string move_text(const Move& move, bool algebraic);

// The move as a record writes it; the same text as move_text, whatever other
// moves the position holds.
std::string record_move_text(const Position& position, const Move& move, bool algebraic);

// "c3:e5:g7 (22x15x8), takes d4 f6, crowned": both notations, the captured
// pieces and a promotion.
std::string describe_move(const Move& move);

}  // namespace tavrin::host
