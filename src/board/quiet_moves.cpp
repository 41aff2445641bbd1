#include "board/quiet_moves.h"

#include <utility>

#include "board/piece_sets.h"

namespace tavrin {
TAVRIN_PATH_BEGIN
namespace {

// Every quiet move ends on an empty cell, coming from the first piece along
// one of its four diagonals; so a side with a piece has at most 4 × 31 quiet
// moves, and no board can fill a list.
static_assert(4 * (PLAYABLE_CELLS - 1) <= MAX_MOVES);

void write_quiet_move(Move& move, int from_code, int from, int to_code, int to) {
    move.length = 2;
    move.from = pack(from_code, from);
    move.to = pack(to_code, to);
}

// Only men with a free step and kings are visited.
template <int Side>
int write_quiet_moves(const PieceSets& s, Move* list) {
    constexpr int MAN_CODE = man_code(Side);
    constexpr int KING_CODE = king_code(Side);
    const uint32_t empty = empty_cells(s);
    const uint32_t own = side_pieces(s, Side);
    const uint32_t free1 = step_back<FORWARD1<Side>>(empty);
    const uint32_t free2 = step_back<FORWARD2<Side>>(empty);
    int count = 0;
    for (uint32_t pieces = (own & s.kings) | (own & (free1 | free2)); pieces;) {
        const uint32_t bit = pieces & (0u - pieces);
        const int c = pop_lowest_cell(pieces);
        if (!(s.kings & bit)) {
            for (const auto& [d, free] : {std::pair{FORWARD1<Side>, free1}, std::pair{FORWARD2<Side>, free2}}) {
                if (!(free & bit)) continue;
                const int t = c + d;
                write_quiet_move(list[count++], MAN_CODE, c, is_promotion_cell(Side, t) ? KING_CODE : MAN_CODE, t);
            }
        } else {
            for (const int d : DIRECTIONS)
                for (int t = c + d; cell_bit(t) & empty; t += d)
                    write_quiet_move(list[count++], KING_CODE, c, KING_CODE, t);
        }
    }
    return count;
}

// Men's steps are counted all at once on the sets; kings slide one by one.
template <int Side>
int count_side_quiet_moves(const PieceSets& s) {
    const uint32_t empty = empty_cells(s);
    const uint32_t own = side_pieces(s, Side);
    const uint32_t men = own & ~s.kings;
    int count = count_men_steps<Side>(men, empty);
    for (uint32_t kings = own & s.kings; kings;) {
        const int c = pop_lowest_cell(kings);
        for (const int d : DIRECTIONS)
            for (int t = c + d; cell_bit(t) & empty; t += d) ++count;
    }
    return count;
}

}  // namespace

int generate_moves(const PieceSets& sets, MoveList& list, int side) {
    if (side == BLACK) return write_quiet_moves<BLACK>(sets, list.data());
    if (side == WHITE) return write_quiet_moves<WHITE>(sets, list.data());
    return 0;
}

template <int Side>
int generate_side_moves(const PieceSets& sets, Move* list) {
    return write_quiet_moves<Side>(sets, list);
}
template int generate_side_moves<WHITE>(const PieceSets&, Move*);
template int generate_side_moves<BLACK>(const PieceSets&, Move*);

int generate_moves(const Board& board, MoveList& list, int side) {
    return generate_moves(piece_sets(board), list, side);
}

int count_quiet_moves(const PieceSets& sets, int side) {
    if (side == BLACK) return count_side_quiet_moves<BLACK>(sets);
    if (side == WHITE) return count_side_quiet_moves<WHITE>(sets);
    return 0;
}

int count_quiet_moves(const Board& board, int side) { return count_quiet_moves(piece_sets(board), side); }

TAVRIN_PATH_END
}  // namespace tavrin
