#include "board/perft.h"

#include "board/captures.h"
#include "board/piece_sets.h"
#include "board/make_move.h"
#include "board/quiet_moves.h"

namespace tavrin {

namespace {

int generate_legal_moves(Board& board, const PieceSets& masks, MoveList& list, int side) {
    return has_capture(board, masks, side) ? generate_captures(board, masks, list.data(), MAX_MOVES, side)
                                           : generate_moves(board, masks, list, side);
}

int count_legal_moves(Board& board, const PieceSets& masks, int side) {
    return has_capture(board, masks, side) ? count_captures(board, masks, side)
                                           : count_quiet_moves(board, masks, side);
}

// The bit sets follow the moves down the tree instead of being built anew at
// every node; the moves of the last ply are counted, not made.
uint64_t perft_below(Board& board, const PieceSets& masks, int side, int depth) {
    if (depth == 1) return static_cast<uint64_t>(count_legal_moves(board, masks, side));
    MoveList list;
    const int count = generate_legal_moves(board, masks, list, side);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        make_move(board, list[i]);
        leaves += perft_below(board, sets_after(masks, list[i]), opponent(side), depth - 1);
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
    return perft_below(board, piece_sets(board), side, depth);
}

}  // namespace tavrin
