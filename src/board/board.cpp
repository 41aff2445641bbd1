/*
 * Builds a blank board; zero-filling first leaves unplayable cells OFF_BOARD.
 */
#include "board/board.h"

namespace tavrin {

Board empty_board() {
    Board board{};
    for (const int cell : PLAYABLE) board[cell] = EMPTY;
    return board;
}

}  // namespace tavrin
