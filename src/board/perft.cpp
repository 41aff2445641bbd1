#include "board/perft.h"

#include "board/captures.h"
#include "board/cell_masks.h"
#include "board/make_move.h"
#include "board/quiet_moves.h"

namespace tavrin {

int generate_legal_moves(Board& board, MoveList& list, int side) {
    return has_capture(board, side) ? generate_captures(board, list, side)
                                    : generate_moves(board, list, side);
}

int count_legal_moves(Board& board, int side) {
    const CellMasks masks = cell_masks(board);
    return has_capture(board, masks, side) ? count_captures(board, side)
                                           : count_quiet_moves(board, masks, side);
}

// The moves of the last ply are counted, not made.
uint64_t perft(Board& board, int side, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return static_cast<uint64_t>(count_legal_moves(board, side));
    MoveList list;
    const int count = generate_legal_moves(board, list, side);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        make_move(board, list[i]);
        leaves += perft(board, opponent(side), depth - 1);
        unmake_move(board, list[i]);
    }
    return leaves;
}

}  // namespace tavrin
