#include <cstdio>

#include "cli/cli.h"
#include "eval/evaluate.h"
#include "cli/options.h"
#include "cli/board_view.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

const char* side_name(int side) { return side == WHITE ? "White" : "Black"; }

void print_counts(const EvaluationTerms& t) {
    std::printf("pieces, half A (host columns 0-3) + half B (columns 4-7):\n");
    std::printf("  White men %d+%d, White kings %d+%d, Black men %d+%d, Black kings %d+%d; %d on the board\n",
                t.white_men[0], t.white_men[1], t.white_kings[0], t.white_kings[1], t.black_men[0],
                t.black_men[1], t.black_kings[0], t.black_kings[1], t.pieces);
}

void print_terms(const EvaluationTerms& t, int side) {
    struct Row {
        const char* name;
        TermColumns columns;
    };
    const Row rows[] = {
        {"side to move", t.side_to_move},
        {"men balance between halves", t.balance},
        {"only side with kings", t.only_kings},
        {"back row", t.back_row},
        {"centre men", t.centre},
        {"side-edge men", t.side_edge},
        {"man on 19 / 14 (cells 24/21)", t.cell_24_21},
        {"man on 22 / 11 (cells 30/15)", t.cell_30_15},
        {"man on 18 / 15 (cells 25/20)", t.cell_25_20},
        {"man on 23 / 10 (cells 29/16)", t.cell_29_16},
    };
    std::printf("terms with %s to move (raw score, positive favours Black):\n", side_name(side));
    std::printf("  %-30s %6s %6s %6s\n", "", "Black", "White", "sum");
    std::printf("  %-30s %6s %6s %6d\n", "material", "", "", t.material);
    std::printf("  %-30s %6s %6s %6d\n", "exchange", "", "", t.exchange);
    for (const Row& row : rows)
        std::printf("  %-30s %6d %6d %6d\n", row.name, row.columns.black, row.columns.white,
                    row.columns.black + row.columns.white);
    std::printf("  %-30s %6s %6s %6d\n", "raw score", "", "", t.raw);
}

}  // namespace

// tavrin eval [--fen FEN]: the static score of the position for either side
// to move, and the terms it is made of for the FEN's side to move.
int eval_main(int argc, char** argv) {
    if (!check_options("eval", argc, argv, {"--fen"}, {})) return 2;
    Position position;
    if (!position_from_args(argc, argv, position)) return 2;

    print_board(stdout, position);
    std::printf("static score, each side asked as the side to move:\n");
    for (const int side : {WHITE, BLACK})
        std::printf("  %s %6d\n", side_name(side), evaluate(position.board, side));
    const EvaluationTerms terms = evaluation_terms(position.board, position.side);
    print_counts(terms);
    if (terms.no_material != 0) {
        std::printf("%s has no pieces: a lost position, scored ply - 5000 for %s\n",
                    side_name(terms.no_material), side_name(terms.no_material));
        return 0;
    }
    print_terms(terms, position.side);
    return 0;
}

}  // namespace tavrin::cli
