// The static score computed from the sets and the kept counts, as a
// template inlined into the search's leaves and into the explaining
// function, which receives each term through its sink.
#pragma once

#include <array>
#include <cstdint>

#include "board/cpu_path.h"
#include "board/make_move.h"
#include "board/piece_sets.h"
#include "eval/eval_counts.h"
#include "eval/evaluate.h"

namespace tavrin {
TAVRIN_PATH_BEGIN
namespace score_detail {

constexpr int EXCHANGE_SCALE = 400;

// Indexed by the men on a back row, one bit per cell from the corner cell
// (5 for Black, 40 for White) inwards.
constexpr std::array<int, 16> BACK_ROW_VALUE = {0, -1, 1, 0, 3, 3, 3, 3, 1, 1, 2, 2, 4, 4, 9, 8};

// White's back row is the top four bits of a set, cell 37 lowest: the same
// values indexed by the bits in that order.
constexpr std::array<int, 16> WHITE_BACK_ROW_VALUE = [] {
    std::array<int, 16> table{};
    for (int bits = 0; bits < 16; ++bits) {
        const int corner_first = (bits & 1) << 3 | (bits & 2) << 1 | (bits & 4) >> 1 | (bits & 8) >> 3;
        table[bits] = BACK_ROW_VALUE[corner_first];
    }
    return table;
}();

// Receives the terms as they are computed. evaluate only adds them up; the
// explaining function keeps each one. The score routine is inlined for both,
// so evaluate pays nothing for the explanation.
struct SumOnly {
    void counts(int) {}
    void no_material(int) {}
    void material(int, int) {}
    int term(TermColumns EvaluationTerms::*, int black, int white) { return black + white; }
    int man_cell_terms(int sum) { return sum; }
};

template <typename Sink>
[[gnu::always_inline]] inline int score(const PieceSets& sets, const EvalCounts& counts, int side, Sink& sink) {
    const int pieces = eval_field(counts, PIECES_FIELD);
    sink.counts(pieces);

    // Black's material and White's are (total ± material) / 2.
    const int total = eval_field(counts, TOTAL_MATERIAL_FIELD);
    const int material = eval_field(counts, MATERIAL_FIELD);
    // Black is tested first, so an empty board is a loss for Black.
    if (total + material == 0) {
        sink.no_material(BLACK);
        return side == BLACK ? ply - WIN_SCORE : WIN_SCORE - ply;
    }
    if (total == material) {
        sink.no_material(WHITE);
        return side == WHITE ? ply - WIN_SCORE : WIN_SCORE - ply;
    }

    const int exchange = EXCHANGE_SCALE * material / total;
    sink.material(material, exchange);
    int raw = material + exchange;

    const uint32_t men = (sets.white | sets.black) & ~sets.kings;
    const auto black_man = [&](int cell) { return (men & sets.black & cell_bit(cell)) != 0; };
    const auto white_man = [&](int cell) { return (men & sets.white & cell_bit(cell)) != 0; };
    const auto is_empty = [&](int cell) { return (empty_cells(sets) & cell_bit(cell)) != 0; };
    const auto magnitude = [](int v) { return v < 0 ? -v : v; };
    const bool black_kings = (sets.black & sets.kings) != 0;
    const bool white_kings = (sets.white & sets.kings) != 0;
    const bool ending = pieces <= 16;
    using T = EvaluationTerms;

    raw += sink.term(&T::side_to_move, side == BLACK ? 3 : 0, side == WHITE ? -3 : 0);
    raw += sink.term(&T::balance, -2 * magnitude(eval_field(counts, BLACK_BALANCE_FIELD)),
                     2 * magnitude(eval_field(counts, WHITE_BALANCE_FIELD)));
    raw += sink.term(&T::only_kings, black_kings && !white_kings ? 500 : 0, white_kings && !black_kings ? -500 : 0);
    raw += sink.term(&T::back_row, 3 * BACK_ROW_VALUE[men & 15], -3 * WHITE_BACK_ROW_VALUE[men >> 28]);
    raw += sink.man_cell_terms(eval_field(counts, MAN_CELLS_FIELD));
    raw += sink.term(&T::cell_24_21, black_man(24) ? (is_empty(23) ? 4 : 9) : 0,
                     white_man(21) ? (is_empty(22) ? -4 : -9) : 0);
    raw += sink.term(&T::cell_25_20, black_man(25) ? (ending ? 3 : -3) : 0, white_man(20) ? (ending ? -3 : 3) : 0);
    return side == BLACK ? raw : -raw;
}

}  // namespace score_detail

// evaluate(sets, counts, Side), inlined.
template <int Side>
[[gnu::always_inline]] inline int evaluate_kept(const PieceSets& sets, const EvalCounts& counts) {
    score_detail::SumOnly sum;
    return score_detail::score(sets, counts, Side, sum);
}

TAVRIN_PATH_END
}  // namespace tavrin
