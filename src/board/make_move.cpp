#include "board/make_move.h"

#include "board/piece_sets.h"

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

// All men are tested at once on the sets; kings one by one on the board.
int has_capture(const Board& board, const PieceSets& s, int side) {
    if (side != WHITE && side != BLACK) return 0;
    const uint32_t own = side_pieces(s, side);
    if (jumping_men(own & ~s.kings, side_pieces(s, opponent(side)), empty_cells(s))) return 1;
    const int enemy_colour = opponent(side);
    for (uint32_t kings = own & s.kings; kings;) {
        const int c = pop_lowest_cell(kings);
        if (capture_on_line(board, c, 4, enemy_colour) || capture_on_line(board, c, 5, enemy_colour))
            return 1;
    }
    return 0;
}

int has_capture(const Board& board, int side) { return has_capture(board, piece_sets(board), side); }

}  // namespace tavrin
