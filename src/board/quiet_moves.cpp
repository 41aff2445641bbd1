#include "board/quiet_moves.h"

#include "board/cell_masks.h"

namespace tavrin {
namespace {

// Every quiet move ends on an empty cell, coming from the first piece along
// one of its four diagonals; so a side with a piece has at most 4 × 31 quiet
// moves, and no board can fill a list.
static_assert(4 * (PLAYABLE_CELLS - 1) <= MAX_MOVES);

template <int Side>
int write_quiet_moves(const Board& board, const CellMasks& m, Move* list) {
    constexpr int MAN_CODE = man_code(Side);
    constexpr int KING_CODE = king_code(Side);
    constexpr int STEP1 = Side == BLACK ? 4 : -4;
    constexpr int STEP2 = Side == BLACK ? 5 : -5;
    int count = 0;
    for (uint64_t pieces = Side == WHITE ? m.white : m.black; pieces;) {
        const int c = pop_lowest_cell(pieces);
        if (!(m.kings & cell_bit(c))) {
            for (const int d : {STEP1, STEP2}) {
                const int t = c + d;
                if (!(m.empty & cell_bit(t))) continue;
                Move& move = list[count++];
                move.length = 2;
                move.from = pack(MAN_CODE, c);
                move.to = pack(is_promotion_cell(Side, t) ? KING_CODE : MAN_CODE, t);
            }
        } else {
            for (const int d : DIRECTIONS) {
                for (int t = c + d; board[t] & EMPTY; t += d) {
                    Move& move = list[count++];
                    move.length = 2;
                    move.from = pack(KING_CODE, c);
                    move.to = pack(KING_CODE, t);
                }
            }
        }
    }
    return count;
}

// Men's steps are counted all at once on the bit sets; kings slide one by one.
template <int Side>
int count_side_quiet_moves(const Board& board, const CellMasks& m) {
    constexpr int STEP1 = Side == BLACK ? 4 : -4;
    constexpr int STEP2 = Side == BLACK ? 5 : -5;
    const uint64_t own = Side == WHITE ? m.white : m.black;
    const uint64_t men = own & ~m.kings;
    int count = count_bits(shifted(men, STEP1) & m.empty) + count_bits(shifted(men, STEP2) & m.empty);
    for (uint64_t kings = own & m.kings; kings;) {
        const int c = pop_lowest_cell(kings);
        for (const int d : DIRECTIONS)
            for (int t = c + d; board[t] & EMPTY; t += d) ++count;
    }
    return count;
}

}  // namespace

int generate_moves(const Board& board, const CellMasks& masks, MoveList& list, int side) {
    if (side == BLACK) return write_quiet_moves<BLACK>(board, masks, list.data());
    if (side == WHITE) return write_quiet_moves<WHITE>(board, masks, list.data());
    return 0;
}

int generate_moves(const Board& board, MoveList& list, int side) {
    return generate_moves(board, cell_masks(board), list, side);
}

int count_quiet_moves(const Board& board, const CellMasks& masks, int side) {
    if (side == BLACK) return count_side_quiet_moves<BLACK>(board, masks);
    if (side == WHITE) return count_side_quiet_moves<WHITE>(board, masks);
    return 0;
}

int count_quiet_moves(const Board& board, int side) {
    return count_quiet_moves(board, cell_masks(board), side);
}

}  // namespace tavrin
