#include "board/quiet_moves.h"

namespace tavrin {
namespace {

// One body for both colours and for both uses: writing the moves, or only
// counting them (the last ply of perft). Counting gives exactly the number
// that writing would return, the capacity limit included.
template <int Side, bool Record>
int quiet_moves(const Board& board, Move* list) {
    constexpr int MAN_CODE = man_code(Side);
    constexpr int KING_CODE = king_code(Side);
    constexpr int STEP1 = Side == BLACK ? 4 : -4;
    constexpr int STEP2 = Side == BLACK ? 5 : -5;
    int count = 0;
    for (int c = FIRST_CELL; c <= LAST_CELL; ++c) {
        const int value = board[c];
        if (!(value & Side)) continue;
        if (value & MAN) {
            for (const int d : {STEP1, STEP2}) {
                const int t = c + d;
                if (!(board[t] & EMPTY)) continue;
                if constexpr (Record) {
                    if (count == MAX_MOVES) return count;
                    Move& m = list[count];
                    m.length = 2;
                    m.from = pack(MAN_CODE, c);
                    m.to = pack(is_promotion_cell(Side, t) ? KING_CODE : MAN_CODE, t);
                }
                ++count;
            }
        } else if (value & KING) {
            for (const int d : DIRECTIONS) {
                for (int t = c + d; board[t] & EMPTY; t += d) {
                    if constexpr (Record) {
                        if (count == MAX_MOVES) return count;
                        Move& m = list[count];
                        m.length = 2;
                        m.from = pack(KING_CODE, c);
                        m.to = pack(KING_CODE, t);
                    }
                    ++count;
                }
            }
        }
    }
    return Record || count < MAX_MOVES ? count : MAX_MOVES;
}

}  // namespace

int generate_moves(const Board& board, MoveList& list, int side) {
    if (side == BLACK) return quiet_moves<BLACK, true>(board, list.data());
    if (side == WHITE) return quiet_moves<WHITE, true>(board, list.data());
    return 0;
}

int count_quiet_moves(const Board& board, int side) {
    if (side == BLACK) return quiet_moves<BLACK, false>(board, nullptr);
    if (side == WHITE) return quiet_moves<WHITE, false>(board, nullptr);
    return 0;
}

}  // namespace tavrin
