// Lines of moves as text, and moves compared whole.
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "host/position_text.h"

namespace tavrin::host {

// Two records of one move: the same piece on the same path, the same pieces
// taken in the same order.
bool same_move(const Move& a, const Move& b);

// The legal moves that the texts name one after another from `position`
// ("22-18", "9x18", "c3:e5:c7"), up to the first that names none or is
// ambiguous.
std::vector<Move> moves_of_line(const Position& position, const std::vector<std::string>& texts);

// The moves of a line from `position` as a record writes them (notation.h).
std::vector<std::string> line_texts(const Position& position, const std::vector<Move>& line, bool algebraic);

}  // namespace tavrin::host
