#include "board/perft.h"

#include "board/captures.h"
#include "board/piece_sets.h"
#include "board/make_move.h"
#include "board/quiet_moves.h"

namespace tavrin {

namespace {

// The capture generator finds a capture exactly when has_capture does, so
// it is asked first and the quiet moves only when it finds none.
int generate_legal_moves(Board& board, const PieceSets& sets, MoveList& list, int side) {
    const int count = generate_captures(board, sets, list.data(), MAX_MOVES, side);
    return count > 0 ? count : generate_moves(board, sets, list, side);
}

int count_legal_moves(Board& board, const PieceSets& sets, int side) {
    const int count = count_captures(board, sets, side);
    return count > 0 ? count : count_quiet_moves(board, sets, side);
}

// The piece sets follow the moves down the tree instead of being read anew
// at every node; the moves of the last ply are counted, not made. The last
// ply is counted by the parent, so that no call sets up a move list for it.
uint64_t perft_below(Board& board, const PieceSets& sets, int side, int depth) {
    MoveList list;
    const int count = generate_legal_moves(board, sets, list, side);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        make_move(board, list[i]);
        const PieceSets next = sets_after(sets, list[i]);
        leaves += depth == 2 ? static_cast<uint64_t>(count_legal_moves(board, next, opponent(side)))
                             : perft_below(board, next, opponent(side), depth - 1);
        unmake_move(board, list[i]);
    }
    return leaves;
}

}  // namespace

int generate_legal_moves(Board& board, MoveList& list, int side) {
    return generate_legal_moves(board, piece_sets(board), list, side);
}

int count_legal_moves(Board& board, int side) { return count_legal_moves(board, piece_sets(board), side); }

uint64_t perft(Board& board, int side, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return static_cast<uint64_t>(count_legal_moves(board, side));
    return perft_below(board, piece_sets(board), side, depth);
}

}  // namespace tavrin
