#include "board/make_move.h"

#include "board/piece_sets.h"

namespace tavrin {

int ply = 0;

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

TAVRIN_PATH_BEGIN
// All men are tested at once on the sets, kings one by one.
int has_capture(const PieceSets& s, int side) {
    if (side != WHITE && side != BLACK) return 0;
    const uint32_t own = side_pieces(s, side);
    const uint32_t enemy = side_pieces(s, opponent(side));
    return jumping_men(own & ~s.kings, enemy, empty_cells(s)) || kings_can_capture(own & s.kings, enemy, occupied(s));
}
TAVRIN_PATH_END

int has_capture(const Board& board, int side) { return has_capture(piece_sets(board), side); }

}  // namespace tavrin
