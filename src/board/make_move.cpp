#include "board/make_move.h"

namespace tavrin {

int ply = 0;

// The origin is emptied before the destination is written, and the other way
// round when taking back, so that a sequence that ends on its own origin
// (round a ring of enemy pieces) leaves the piece there.
void make_move(Board& board, const Move& move) {
    board[packed_cell(move.from)] = EMPTY;
    board[packed_cell(move.to)] = packed_code(move.to);
    for (int k = 0; k < capture_count(move); ++k) board[packed_cell(move.captured[k])] = EMPTY;
    ++ply;
}

void unmake_move(Board& board, const Move& move) {
    board[packed_cell(move.to)] = EMPTY;
    board[packed_cell(move.from)] = packed_code(move.from);
    for (int k = 0; k < capture_count(move); ++k)
        board[packed_cell(move.captured[k])] = packed_code(move.captured[k]);
    --ply;
}

// A slide ends inside the array at the latest on a gap or border cell, and the
// cell behind is read only when the slide stopped on a piece.
int capture_on_line(const Board& board, int cell, int line, int enemy) {
    int t = cell + line;
    while (board[t] & EMPTY) t += line;
    if ((board[t] & enemy) && (board[t + line] & EMPTY)) return 1;
    t = cell - line;
    while (board[t] & EMPTY) t -= line;
    return (board[t] & enemy) && (board[t - line] & EMPTY) ? 1 : 0;
}

namespace {

template <int Side>
int side_has_capture(const Board& board) {
    constexpr int ENEMY = opponent(Side);
    for (int c = FIRST_CELL; c <= LAST_CELL; ++c) {
        const int value = board[c];
        if (value == man_code(Side)) {
            for (const int d : DIRECTIONS)
                if ((board[c + d] & ENEMY) && (board[c + 2 * d] & EMPTY)) return 1;
        } else if (value == king_code(Side)) {
            if (capture_on_line(board, c, 4, ENEMY) || capture_on_line(board, c, 5, ENEMY)) return 1;
        }
    }
    return 0;
}

}  // namespace

int has_capture(const Board& board, int side) {
    if (side == BLACK) return side_has_capture<BLACK>(board);
    if (side == WHITE) return side_has_capture<WHITE>(board);
    return 0;
}

}  // namespace tavrin
