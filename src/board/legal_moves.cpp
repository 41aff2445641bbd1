#include "board/legal_moves.h"

#include "board/captures.h"
#include "board/piece_sets.h"
#include "board/quiet_moves.h"

namespace tavrin {

// The capture generator finds a capture exactly when has_capture does, so
// it is asked first and the quiet moves only when it finds none.
int generate_legal_moves(const PieceSets& sets, MoveList& list, int side) {
    const int count = generate_captures(sets, list.data(), MAX_MOVES, side);
    return count > 0 ? count : generate_moves(sets, list, side);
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
