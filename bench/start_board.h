// The start position, on which most benchmarks run: Black's men on the
// first twelve playable cells, White's on the last twelve.
#pragma once

#include "board/board.h"

namespace tavrin::bench {

inline Board start_board() {
    Board board = empty_board();
    for (int n = 0; n < 12; ++n) board[PLAYABLE[n]] = BLACK_MAN;
    for (int n = 20; n < 32; ++n) board[PLAYABLE[n]] = WHITE_MAN;
    return board;
}

}  // namespace tavrin::bench
