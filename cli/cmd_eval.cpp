// tavrin eval: the static score of a position and its terms.
#include <cstdio>
#include <string>

#include "board/square_numbers.h"
#include "cli/board_view.h"
#include "cli/cli.h"
#include "engine/builtin.h"
#include "host/game.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The halves of the evaluation are the files e-h (its half A, [0]) and a-d.
void print_counts(const builtin::EvaluationTerms& t) {
    // Index 1 is printed before index 0, so that files a-d come first, as they do on a board seen
    // from White's side.
    std::printf("pieces on files a-d + files e-h:\n");
    std::printf(
        "  White men %d+%d, White kings %d+%d, Black men %d+%d, Black kings %d+%d;\n"
        "  %d on the board\n",
        t.white_men[1], t.white_men[0], t.white_kings[1], t.white_kings[0], t.black_men[1], t.black_men[0],
        t.black_kings[1], t.black_kings[0], t.pieces);
}

// "man on c5 / f4": the square of a term's White man, then of its Black man.
std::string squares_label(int white_cell, int black_cell) {
    return "man on " + square_name(cell_to_square(white_cell)) + " / " + square_name(cell_to_square(black_cell));
}

// The terms are kept from Black's view; shown, like the score, from White's.
void print_terms(const builtin::EvaluationTerms& t) {
    // Pairs a label with its two columns. The name is a std::string because the labels of the
    // square pairs are built at run time.
    struct Row {
        std::string name;
        builtin::TermColumns columns;
    };
    // squares_label takes White's cell first, while the field names carry the two cells the other
    // way round: cell_24_21 is labelled with (21, 24). Keep that order when adding a row, or the
    // label names the wrong colours.
    const Row rows[] = {
        {"side to move", t.side_to_move},
        {"men balance, files a-d and e-h", t.balance},
        {"only side with kings", t.only_kings},
        {"back row", t.back_row},
        {"centre men", t.centre},
        {"side-edge men", t.side_edge},
        {squares_label(21, 24), t.cell_24_21},
        {squares_label(15, 30), t.cell_30_15},
        {squares_label(20, 25), t.cell_25_20},
        {squares_label(16, 29), t.cell_29_16},
    };
    std::printf(
        "the terms, from White's view (what White earns is positive, what Black\n"
        "earns negative; a square pair names White's square, then Black's):\n");
    std::printf("  %-30s %6s %6s %6s\n", "", "White", "Black", "sum");
    // Material and exchange are single numbers with no split by side, so their White and Black
    // columns stay blank.
    std::printf("  %-30s %6s %6s %6d\n", "material", "", "", -t.material);
    std::printf("  %-30s %6s %6s %6d\n", "exchange", "", "", -t.exchange);
    // Every number is negated to turn Black's view into White's. Columns of white -3 and black 10
    // print as 3, -10 and a sum of -7.
    for (const Row& row : rows)
        std::printf("  %-30s %6d %6d %6d\n", row.name.c_str(), -row.columns.white, -row.columns.black,
                    -(row.columns.black + row.columns.white));
    std::printf("  %-30s %6s %6s %6d\n", "score", "", "", -t.raw);
}

// Shows the board, the verdict if the game is over, the score, and then the terms behind it. The
// score and the terms come from two separate engine calls on the same board and side.
int eval_main(const Arguments& arguments) {
    Position position;
    std::string error;
    if (!read_position(arguments, position, error)) return usage_error(arguments, error);

    print_board(stdout, position);
    // The verdict the host gives, as analyse and play do; the static
    // evaluation does not look for legal moves.
    const Game game = new_game(position, 0);
    // A finished game is only announced; the static evaluation still follows, because it can be
    // computed whether or not the side to move has a move.
    if (game.outcome != Outcome::ongoing)
        std::printf("\nthe game is over: %s: %s\n", game.reason.c_str(), outcome_words(game.outcome));
    const int score = builtin::evaluate(position.board, position.side);
    // evaluate answers for the side to move, so the sign flips when Black moves: a score of +30
    // for Black is shown as -30 from White's view, and the next line repeats the +30.
    const int white_view = position.side == WHITE ? score : -score;
    std::printf("\nstatic evaluation: %+d from White's view (positive favours White)\n", white_view);
    if (position.side == BLACK) std::printf("  as the engine sees it for Black, the side to move: %+d\n", score);
    std::printf(
        "  in points: a man is worth 200, a king 500, as in the eval of the status\n"
        "  lines, which is from the side to move's view and near +5000 or -5000 when\n"
        "  the search sees a won or lost game\n\n");
    const builtin::EvaluationTerms terms = builtin::evaluation_terms(position.board, position.side);
    print_counts(terms);
    // With one side bare there is no table of terms to show. no_material names the side without
    // pieces, and the command still ends with status 0.
    if (terms.no_material != 0) {
        std::printf("%s has no pieces: a lost position\n", side_name(terms.no_material));
        return 0;
    }
    print_terms(terms);
    return 0;
}

constexpr OptionEntry OPTIONS[] = {FEN_OPTION};

}  // namespace

constexpr const char DETAILS[] =
    "The score the search gives a quiet position at its horizon, with the terms\n"
    "it is made of, from White's view.\n\n"
    "examples:\n"
    "  tavrin eval\n"
    "  tavrin eval --fen B:W25,26:B8";

const CommandEntry eval_command = {.name = "eval",
                                   .summary = "show the static evaluation of a position",
                                   .operands = "",
                                   .min_operands = 0,
                                   .max_operands = 0,
                                   .options = OPTIONS,
                                   .details = DETAILS,
                                   .run = eval_main};

}  // namespace tavrin::cli
