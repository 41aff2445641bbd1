// The openings of a match: positions to start from, each with the moves that
// lead to it from its own start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "host/position_text.h"

namespace tavrin::host {

struct Opening {
    Position start;
    std::vector<Move> moves;  // played from `start` before the engines take over
    std::string name;         // the moves, or the FEN
};

// The built-in set: for each White first move and each Black reply, in the
// engine's generation order, White's second move is the last quiet move in
// generation order (a man from the back filling the gap) after which Black has
// no capture; a pair where no such move exists (White must capture) is left
// out. So no piece has been exchanged or offered and every opening differs in
// its first two moves. Ordered reply by reply, so that neighbouring openings
// begin with different White moves.
std::vector<Opening> builtin_openings();

// One FEN per line; blank lines and lines starting with '#' are skipped.
bool read_openings(std::string_view text, std::vector<Opening>& openings, std::string& error);

}  // namespace tavrin::host
