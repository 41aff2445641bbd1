// The static score of a position.
#pragma once

#include "board/board.h"
#include "board/cpu_path.h"
#include "board/piece_sets.h"
#include "eval/eval_counts.h"

namespace tavrin {
TAVRIN_PATH_BEGIN

// Score of the board from the view of `side` (WHITE or BLACK): a man is worth
// 200, a king 500; a side without pieces scores ply - 5000. Reads the global
// ply; writes nothing.
int evaluate(const Board& board, int side);

// The same from the board's sets and evaluation counts, which the caller
// keeps up to date (piece_sets and eval_counts of the board).
int evaluate(const PieceSets& sets, const EvalCounts& counts, int side);
TAVRIN_PATH_END

// One positional term as the two colours earn it, each as its change to the
// raw score (Black's view: positive favours Black).
struct TermColumns {
    int black;
    int white;
};

// Everything the score is made of. The raw score is material + exchange +
// the black and white columns of every positional term; the score is the raw
// score seen from the asked side. When a colour has no material, only the
// counts, `no_material` and `score` are set.
struct EvaluationTerms {
    // Pieces in each half of the board: [0] the first two cells of every row
    // (host columns 0..3), [1] the last two.
    int white_men[2];
    int white_kings[2];
    int black_men[2];
    int black_kings[2];
    int pieces;       // on the whole board
    int no_material;  // 0, or the colour found without material (Black first)

    int material;  // Black's material minus White's
    int exchange;  // bonus for the side ahead, larger with less material left
    TermColumns side_to_move;
    TermColumns balance;     // men spread unevenly between the halves
    TermColumns only_kings;  // the only colour with kings
    TermColumns back_row;
    TermColumns centre;
    TermColumns side_edge;
    TermColumns cell_24_21;  // a man on its 5th row, full value with a guard beside it
    TermColumns cell_30_15;
    TermColumns cell_25_20;  // good in the ending, bad with many pieces left
    TermColumns cell_29_16;

    int raw;    // Black's view
    int score;  // the asked side's view, as evaluate returns it
};

// The score with its parts, for display and checking; its `score` is always
// what evaluate returns for the same board and side.
TAVRIN_PATH_BEGIN
EvaluationTerms evaluation_terms(const Board& board, int side);
TAVRIN_PATH_END

}  // namespace tavrin
