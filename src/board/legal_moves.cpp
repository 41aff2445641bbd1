#include "board/legal_moves.h"

#include "board/captures.h"
#include "board/piece_sets.h"
#include "board/quiet_moves.h"

namespace tavrin {

// The capture test is exact and cheap, and most positions have no capture:
// asked first, it spares the capture generator a walk over every piece.
int generate_legal_moves(const PieceSets& sets, MoveList& list, int side) {
    if (!has_capture(sets, side)) return generate_moves(sets, list, side);
    return generate_captures(sets, list.data(), MAX_MOVES, side);
}

int generate_legal_moves(const Board& board, MoveList& list, int side) {
    return generate_legal_moves(piece_sets(board), list, side);
}

int count_legal_moves(const PieceSets& sets, int side) {
    const int count = count_captures(sets, side);
    return count > 0 ? count : count_quiet_moves(sets, side);
}

int count_legal_moves(const Board& board, int side) { return count_legal_moves(piece_sets(board), side); }

bool has_legal_move(const PieceSets& sets, int side) {
    return has_capture(sets, side) || count_quiet_moves(sets, side) > 0;
}

PieceSets sets_of_board(const Board& board) { return piece_sets(board); }

PieceSets sets_after_move(const PieceSets& sets, const Move& move) { return sets_after(sets, move); }

}  // namespace tavrin
