/*
 * Scores a position through one shared routine that hands each part of the score to a sink. For
 * evaluate the sink merely adds, while evaluation_terms passes one that also stores the parts. The
 * overloads taking a board rebuild the sets and counts from it on each call.
 */
#include "eval/evaluate.h"

#include <array>
#include <cstdint>
#include <utility>

#include "board/piece_sets.h"
#include "eval/score.h"

namespace tavrin {
TAVRIN_PATH_BEGIN
namespace {

// The explanation reads the board for what the counts sum up.
struct KeepTerms {
    EvaluationTerms& terms;
    const Board& board;
    void counts(int pieces) {
        for (const int cell : PLAYABLE) {
            const int half = in_half_a(cell) ? 0 : 1;
            // These tallies accumulate, so the terms must be zeroed before scoring starts.
            terms.white_men[half] += board[cell] == WHITE_MAN;
            terms.white_kings[half] += board[cell] == WHITE_KING;
            terms.black_men[half] += board[cell] == BLACK_MAN;
            terms.black_kings[half] += board[cell] == BLACK_KING;
        }
        terms.pieces = pieces;
    }
    void no_material(int colour) { terms.no_material = colour; }
    void material(int material, int exchange) {
        terms.material = material;
        terms.exchange = exchange;
    }
    // The sum returned must match what SumOnly returns, or the explained score would drift from
    // evaluate.
    int term(TermColumns EvaluationTerms::*member, int black, int white) {
        terms.*member = {black, white};
        return black + white;
    }
    // Each term of men on fixed cells on its own, read from the board.
    int man_cell_terms(int) {
        using T = EvaluationTerms;
        const std::pair<TermColumns T::*, const ManCellTerm&> each[] = {{&T::centre, CENTRE_TERM},
                                                                        {&T::side_edge, SIDE_EDGE_TERM},
                                                                        {&T::cell_30_15, CELL_30_15_TERM},
                                                                        {&T::cell_29_16, CELL_29_16_TERM}};
        // The kept sum passed in is ignored and rebuilt term by term: a black man on 30 and a
        // white man on 15 store {7, -7} in cell_30_15 and add 0.
        int sum = 0;
        for (const auto& [member, amounts] : each) {
            int black = 0, white = 0;
            for (const int cell : PLAYABLE) {
                black += board[cell] == BLACK_MAN ? amounts.black_man[cell] : 0;
                white += board[cell] == WHITE_MAN ? amounts.white_man[cell] : 0;
            }
            sum += term(member, black, white);
        }
        return sum;
    }
};

}  // namespace

int evaluate(const PieceSets& sets, const EvalCounts& counts, int side) {
    score_detail::SumOnly sum;
    return score_detail::score(sets, counts, side, sum);
}

int evaluate(const Board& board, int side) { return evaluate(piece_sets(board), eval_counts(board), side); }

EvaluationTerms evaluation_terms(const Board& board, int side) {
    EvaluationTerms terms{};
    KeepTerms keep{terms, board};
    terms.score = score_detail::score(piece_sets(board), eval_counts(board), side, keep);
    // Undoes the routine's negation for White, so 120 for White becomes -120; a win or loss by
    // missing material has no terms to add up and leaves 0.
    terms.raw = terms.no_material != 0 ? 0 : side == BLACK ? terms.score : -terms.score;
    return terms;
}

TAVRIN_PATH_END
}  // namespace tavrin
