#include "eval/evaluate.h"

#include <array>
#include <cstdint>

#include "board/make_move.h"

namespace tavrin {
namespace {

constexpr int MAN_VALUE = 200;
constexpr int KING_VALUE = 500;
constexpr int EXCHANGE_SCALE = 400;

// The four counts of a half sum up in one word, one field per colour and
// kind. A field has 8 bits although a half has only 16 cells, so no count can
// spill into its neighbour whatever the board holds; in play every count is
// at most 12.
constexpr int WHITE_MEN_SHIFT = 0;
constexpr int WHITE_KINGS_SHIFT = 8;
constexpr int BLACK_MEN_SHIFT = 16;
constexpr int BLACK_KINGS_SHIFT = 24;
constexpr uint32_t FIELD_MASK = 0xFF;

constexpr std::array<uint32_t, EMPTY + 1> PIECE_COUNT_INCREMENT = [] {
    std::array<uint32_t, EMPTY + 1> table{};
    table[WHITE_MAN] = 1u << WHITE_MEN_SHIFT;
    table[WHITE_KING] = 1u << WHITE_KINGS_SHIFT;
    table[BLACK_MAN] = 1u << BLACK_MEN_SHIFT;
    table[BLACK_KING] = 1u << BLACK_KINGS_SHIFT;
    return table;
}();

// Half A: the first two cells of every row; half B: the last two. A half
// turn maps each onto the other.
constexpr std::array<int, 16> HALF_A = {5, 6, 10, 11, 14, 15, 19, 20,
                                        23, 24, 28, 29, 32, 33, 37, 38};
constexpr std::array<int, 16> HALF_B = {7, 8, 12, 13, 16, 17, 21, 22,
                                        25, 26, 30, 31, 34, 35, 39, 40};

// Indexed by the men on a back row, one bit per cell from the corner cell
// (5 for Black, 40 for White) inwards.
constexpr std::array<int, 16> BACK_ROW_VALUE = {0, -1, 1, 0, 3, 3, 3, 3, 1, 1, 2, 2, 4, 4, 9, 8};

uint32_t half_counts(const Board& board, const std::array<int, 16>& half) {
    uint32_t sum = 0;
#pragma GCC unroll 16
    for (const int cell : half) sum += PIECE_COUNT_INCREMENT[board[cell]];
    return sum;
}

int field(uint32_t counts, int shift) { return static_cast<int>((counts >> shift) & FIELD_MASK); }

// 1 when the cell holds a man of either colour.
int man_bit(const Board& board, int cell) { return (board[cell] & MAN) != 0; }

int back_row_pattern(const Board& board, int corner, int inward) {
    return man_bit(board, corner) | man_bit(board, corner + inward) << 1 |
           man_bit(board, corner + 2 * inward) << 2 | man_bit(board, corner + 3 * inward) << 3;
}

// Receives the terms as they are computed. evaluate only adds them up; the
// explaining function keeps each one. The score routine is inlined for both,
// so evaluate pays nothing for the explanation.
struct SumOnly {
    void counts(uint32_t, uint32_t, int) {}
    void no_material(int) {}
    void material(int, int) {}
    int term(TermColumns EvaluationTerms::*, int black, int white) { return black + white; }
};

struct KeepTerms {
    EvaluationTerms& terms;
    void counts(uint32_t half_a, uint32_t half_b, int pieces) {
        for (int h = 0; h < 2; ++h) {
            const uint32_t counts = h == 0 ? half_a : half_b;
            terms.white_men[h] = field(counts, WHITE_MEN_SHIFT);
            terms.white_kings[h] = field(counts, WHITE_KINGS_SHIFT);
            terms.black_men[h] = field(counts, BLACK_MEN_SHIFT);
            terms.black_kings[h] = field(counts, BLACK_KINGS_SHIFT);
        }
        terms.pieces = pieces;
    }
    void no_material(int colour) { terms.no_material = colour; }
    void material(int material, int exchange) {
        terms.material = material;
        terms.exchange = exchange;
    }
    int term(TermColumns EvaluationTerms::*member, int black, int white) {
        terms.*member = {black, white};
        return black + white;
    }
};

template <typename Sink>
[[gnu::always_inline]] inline int score(const Board& board, int side, Sink& sink) {
    const uint32_t half_a = half_counts(board, HALF_A);
    const uint32_t half_b = half_counts(board, HALF_B);
    const uint32_t both = half_a + half_b;  // each field at most 32: still no spill
    const int wm = field(both, WHITE_MEN_SHIFT);
    const int wk = field(both, WHITE_KINGS_SHIFT);
    const int bm = field(both, BLACK_MEN_SHIFT);
    const int bk = field(both, BLACK_KINGS_SHIFT);
    const int pieces = wm + wk + bm + bk;
    sink.counts(half_a, half_b, pieces);

    const int black_material = MAN_VALUE * bm + KING_VALUE * bk;
    const int white_material = MAN_VALUE * wm + KING_VALUE * wk;
    // Black is tested first, so an empty board is a loss for Black.
    if (black_material == 0) {
        sink.no_material(BLACK);
        return side == BLACK ? ply - WIN_SCORE : WIN_SCORE - ply;
    }
    if (white_material == 0) {
        sink.no_material(WHITE);
        return side == WHITE ? ply - WIN_SCORE : WIN_SCORE - ply;
    }

    const int material = black_material - white_material;
    const int exchange = EXCHANGE_SCALE * material / (black_material + white_material);
    sink.material(material, exchange);
    int raw = material + exchange;

    const auto black_man = [&board](int cell) { return static_cast<int>(board[cell] == BLACK_MAN); };
    const auto white_man = [&board](int cell) { return static_cast<int>(board[cell] == WHITE_MAN); };
    const auto is_empty = [&board](int cell) { return (board[cell] & EMPTY) != 0; };
    const auto magnitude = [](int v) { return v < 0 ? -v : v; };
    const bool ending = pieces <= 16;
    using T = EvaluationTerms;

    raw += sink.term(&T::side_to_move, side == BLACK ? 3 : 0, side == WHITE ? -3 : 0);
    raw += sink.term(&T::balance,
                     -2 * magnitude(field(half_a, BLACK_MEN_SHIFT) - field(half_b, BLACK_MEN_SHIFT)),
                     2 * magnitude(field(half_a, WHITE_MEN_SHIFT) - field(half_b, WHITE_MEN_SHIFT)));
    raw += sink.term(&T::only_kings, bk > 0 && wk == 0 ? 500 : 0, wk > 0 && bk == 0 ? -500 : 0);
    raw += sink.term(&T::back_row, 3 * BACK_ROW_VALUE[back_row_pattern(board, 5, 1)],
                     -3 * BACK_ROW_VALUE[back_row_pattern(board, 40, -1)]);
    raw += sink.term(&T::centre, 2 * (black_man(15) + black_man(16) + black_man(20) + black_man(21)),
                     -2 * (white_man(30) + white_man(29) + white_man(25) + white_man(24)));
    raw += sink.term(&T::side_edge,
                     -2 * (black_man(13) + black_man(14) + black_man(22) + black_man(23) +
                           black_man(31) + black_man(32)),
                     2 * (white_man(13) + white_man(14) + white_man(22) + white_man(23) +
                          white_man(31) + white_man(32)));
    raw += sink.term(&T::cell_24_21, black_man(24) ? (is_empty(23) ? 4 : 9) : 0,
                     white_man(21) ? (is_empty(22) ? -4 : -9) : 0);
    raw += sink.term(&T::cell_30_15, 7 * black_man(30), -7 * white_man(15));
    raw += sink.term(&T::cell_25_20, black_man(25) ? (ending ? 3 : -3) : 0,
                     white_man(20) ? (ending ? -3 : 3) : 0);
    raw += sink.term(&T::cell_29_16, 7 * black_man(29), -7 * white_man(16));
    return side == BLACK ? raw : -raw;
}

}  // namespace

int evaluate(const Board& board, int side) {
    SumOnly sum;
    return score(board, side, sum);
}

EvaluationTerms evaluation_terms(const Board& board, int side) {
    EvaluationTerms terms{};
    KeepTerms keep{terms};
    terms.score = score(board, side, keep);
    terms.raw = terms.no_material != 0 ? 0 : side == BLACK ? terms.score : -terms.score;
    return terms;
}

}  // namespace tavrin
