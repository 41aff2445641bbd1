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

}  // namespace tavrin::host
