// Static evaluation: hand-computed scores, colour symmetry, and the term
// breakdown the command line shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

#include "board/make_move.h"
#include "eval/evaluate.h"

namespace tavrin {
namespace {

// Pairs one piece code with the cells that carry it, so a position can be written as a short list.
struct Placement {
    int code;
    std::vector<int> cells;
};

// Starts from empty_board(), so cells that no placement names stay as they are there. If two
// placements name the same cell, the later one wins.
Board board_with(const std::vector<Placement>& pieces) {
    Board board = empty_board();
    for (const Placement& p : pieces)
        for (const int cell : p.cells) board[cell] = p.code;
    return board;
}

// The half turn: cell c to 45 - c with every piece changing colour.
Board mirrored(const Board& board) {
    Board result = empty_board();
    for (const int cell : PLAYABLE) {
        const int value = board[cell];
        // The xor with both colour bits clears the one a piece has and sets the other, leaving the
        // man or king bit alone. EMPTY is copied as it is, because the xor would change its code
        // as well.
        result[45 - cell] = value == EMPTY ? EMPTY : value ^ (WHITE | BLACK);
    }
    return result;
}

// The global ply counter is read by the evaluation; every test leaves it at 0.
class Evaluate : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test body early, so a failed test can't pass its ply
    // on to the next one.
    void TearDown() override { ply = 0; }
};

// One position with its expected score for either side to move. With material on both sides the
// two scores are not exact negatives: the side to move earns 3 points, so they add up to 6, as in
// 334 and -328.
struct ScoreCase {
    const char* name;
    std::vector<Placement> pieces;
    int ply;
    int white_score;
    int black_score;
};

TEST_F(Evaluate, ScoresOfKnownPositions) {
    // One of the two halves of 16 cells that the balance term compares. The half turn sends each
    // of these cells into the other half, for example 5 to 40 and 24 to 21.
    const std::vector<int> half_a = {5, 6, 10, 11, 14, 15, 19, 20, 23, 24, 28, 29, 32, 33, 37, 38};
    const ScoreCase cases[] = {
        {"start position",
         {{BLACK_MAN, {5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17}},
          {WHITE_MAN, {28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40}}},
         0,
         3,
         3},
        {"empty board at ply 4", {}, 4, 5000 - 4, 4 - 5000},
        {"only black pieces", {{BLACK_MAN, {10}}, {BLACK_KING, {30}}}, 0, -5000, 5000},
        {"only black pieces at ply 7", {{BLACK_KING, {30}}}, 7, 7 - 5000, 5000 - 7},
        {"only white pieces at ply 3", {{WHITE_MAN, {12, 13}}}, 3, 5000 - 3, 3 - 5000},
        {"exchange truncated toward zero", {{BLACK_MAN, {10}}, {WHITE_MAN, {34, 35}}}, 0, 334, -328},
        {"balance terms cancel", {{BLACK_MAN, {10}}, {WHITE_MAN, {35}}}, 0, 3, 3},
        {"ply does not matter with material on both sides", {{BLACK_MAN, {10}}, {WHITE_MAN, {35}}}, 9, 3, 3},
        {"only black has kings", {{BLACK_KING, {10}}, {WHITE_MAN, {35}}}, 0, -970, 976},
        {"twelve black kings",
         {{BLACK_KING, {10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22}}, {WHITE_MAN, {35}}},
         0,
         -6673,
         6679},
        {"largest score in play",
         {{BLACK_KING, {5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17}}, {WHITE_MAN, {40}}},
         0,
         -6676,
         6682},
        {"back row of three", {{BLACK_MAN, {6, 7, 8}}, {WHITE_MAN, {35}}}, 0, -624, 630},
        {"full back row", {{BLACK_MAN, {5, 6, 7, 8}}, {WHITE_MAN, {35}}}, 0, -863, 869},
        {"white man on 21 unguarded", {{WHITE_MAN, {21}}, {BLACK_MAN, {10}}}, 0, 7, -1},
        {"white man on 21 guarded", {{WHITE_MAN, {21}}, {BLACK_MAN, {10, 22}}}, 0, -321, 327},
        // One black man against a white man on 35, which earns no cell term.
        {"black centre man on 15", {{BLACK_MAN, {15}}, {WHITE_MAN, {35}}}, 0, 1, 5},
        {"black centre man on 16", {{BLACK_MAN, {16}}, {WHITE_MAN, {35}}}, 0, 1, 5},
        {"black centre man on 20", {{BLACK_MAN, {20}}, {WHITE_MAN, {35}}}, 0, 1, 5},
        {"black centre man on 21", {{BLACK_MAN, {21}}, {WHITE_MAN, {35}}}, 0, 1, 5},
        {"black edge man on 13", {{BLACK_MAN, {13}}, {WHITE_MAN, {35}}}, 0, 5, 1},
        {"black edge man on 32", {{BLACK_MAN, {32}}, {WHITE_MAN, {35}}}, 0, 5, 1},
        {"black man on 30", {{BLACK_MAN, {30}}, {WHITE_MAN, {35}}}, 0, -4, 10},
        {"black man on 29", {{BLACK_MAN, {29}}, {WHITE_MAN, {35}}}, 0, -4, 10},
        {"black man on 25 in the ending", {{BLACK_MAN, {25}}, {WHITE_MAN, {35}}}, 0, 0, 6},
        {"black man on 24 unguarded", {{BLACK_MAN, {24}}, {WHITE_MAN, {35}}}, 0, -1, 7},
        {"black man on 24 guarded by a white king",
         {{BLACK_MAN, {24}}, {WHITE_MAN, {35}}, {WHITE_KING, {23}}},
         0,
         1216,
         -1210},
        {"lone man in the corner of the back row", {{BLACK_MAN, {5}}, {WHITE_MAN, {35}}}, 0, 6, 0},
        {"back row index 4", {{BLACK_MAN, {7}}, {WHITE_MAN, {35}}}, 0, -6, 12},
        {"sixteen pieces count as the ending",
         {{BLACK_MAN, {25}}, {BLACK_KING, {5, 6, 7, 8, 10, 11, 12}}, {WHITE_KING, {32, 33, 34, 35, 37, 38, 39, 40}}},
         0,
         317,
         -311},
        {"seventeen pieces do not",
         {{BLACK_MAN, {25}},
          {BLACK_KING, {5, 6, 7, 8, 10, 11, 12}},
          {WHITE_KING, {31, 32, 33, 34, 35, 37, 38, 39, 40}}},
         0,
         847,
         -841},
        {"white man on 20 with sixteen pieces",
         {{WHITE_MAN, {20}}, {WHITE_KING, {33, 34, 35, 37, 38, 39, 40}}, {BLACK_KING, {5, 6, 7, 8, 10, 11, 12, 13}}},
         0,
         -311,
         317},
        // Outside play, but the counters must not spill: sixteen men in one half.
        {"sixteen black men in half A", {{BLACK_MAN, half_a}, {WHITE_MAN, {40}}}, 0, -3321, 3327},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Board board = board_with(c.pieces);
        // The global has to be set before either call, since a score without material on one side
        // depends on it.
        ply = c.ply;
        EXPECT_EQ(evaluate(board, WHITE), c.white_score);
        EXPECT_EQ(evaluate(board, BLACK), c.black_score);
    }
}

// Random boards, up to 16 pieces of a kind per half so that every counter
// field is driven to its limit now and then.
Board random_board(std::mt19937& rng) {
    // Ordered so that the index is the colour (0 White, 1 Black) plus 2 for a king.
    static constexpr int CODES[] = {WHITE_MAN, BLACK_MAN, WHITE_KING, BLACK_KING};
    Board board = empty_board();
    // Both percentages run from 0 to 100 inclusive, so a board may come out empty, with all cells
    // filled, or with men or kings only. Plain remainders of mt19937 output give the same boards
    // for a seed with any standard library, which the distribution classes would not promise.
    const int density = static_cast<int>(rng() % 101);
    const int kings = static_cast<int>(rng() % 101);
    for (const int cell : PLAYABLE) {
        if (static_cast<int>(rng() % 100) >= density) continue;
        const int colour = static_cast<int>(rng() % 2);
        board[cell] = CODES[colour + (static_cast<int>(rng() % 100) < kings ? 2 : 0)];
    }
    return board;
}

bool has_colour(const Board& board, int colour) {
    for (const int cell : PLAYABLE)
        if (board[cell] != EMPTY && (board[cell] & colour)) return true;
    return false;
}

// The rules read literally: a scan of every cell for each count and each
// term, as a check of the packed counters and the tables of the evaluation.
int literal_evaluation(const Board& b, int side) {
    // Keeps its own copy of the cells and weights, so that a wrong table in the evaluation can't
    // make both sides of the comparison wrong together.
    const int half_a[] = {5, 6, 10, 11, 14, 15, 19, 20, 23, 24, 28, 29, 32, 33, 37, 38};
    int wm[2] = {0, 0}, bm[2] = {0, 0}, wk = 0, bk = 0;
    for (const int cell : PLAYABLE) {
        const int h = std::count(std::begin(half_a), std::end(half_a), cell) ? 0 : 1;
        wm[h] += b[cell] == WHITE_MAN;
        bm[h] += b[cell] == BLACK_MAN;
        wk += b[cell] == WHITE_KING;
        bk += b[cell] == BLACK_KING;
    }
    const int n = wm[0] + wm[1] + bm[0] + bm[1] + wk + bk;
    const int mb = 200 * (bm[0] + bm[1]) + 500 * bk;
    const int mw = 200 * (wm[0] + wm[1]) + 500 * wk;
    // Black is tested first, so a board with no pieces at all counts as a win for White. Adding
    // ply to a loss and taking it from a win makes a quick win worth more than a late one: 4999 at
    // ply 1, 4993 at ply 7.
    if (mb == 0) return side == BLACK ? ply - 5000 : 5000 - ply;
    if (mw == 0) return side == WHITE ? ply - 5000 : 5000 - ply;
    // From here r is Black's view, and the sign is turned only at the return. The multiplication
    // must come before the integer division, which truncates toward zero: with mb 200 and mw 400
    // it is -80000 / 600 = -133.
    int r = (mb - mw) + 400 * (mb - mw) / (mb + mw);
    r += side == BLACK ? 3 : -3;
    // An uneven spread over the halves costs its own side 2 points a man. A White surplus
    // therefore raises r.
    r += -2 * std::abs(bm[0] - bm[1]) + 2 * std::abs(wm[0] - wm[1]);
    if (bk > 0 && wk == 0) r += 500;
    if (wk > 0 && bk == 0) r -= 500;
    // Indexed by a four-bit pattern of the back row. Black men on 6, 7 and 8 set bits 1 to 3,
    // index 14, value 9, so 27 points; adding the man on 5 gives index 15, value 8, only 24.
    const int back_row_value[] = {0, -1, 1, 0, 3, 3, 3, 3, 1, 1, 2, 2, 4, 4, 9, 8};
    int black_row = 0, white_row = 0;
    for (int k = 0; k < 4; ++k) {
        // Tests the MAN bit without the colour, so an enemy man on the row counts too. In the case
        // of sixteen black men in half A, those on 37 and 38 join the white man on 40 to give
        // white_row 13, worth 4, which takes 12 from r.
        black_row |= ((b[5 + k] & MAN) ? 1 : 0) << k;
        // Counts down from 40 so that bit k is the half turn of Black's bit k and one value table
        // serves both.
        white_row |= ((b[40 - k] & MAN) ? 1 : 0) << k;
    }
    r += 3 * back_row_value[black_row] - 3 * back_row_value[white_row];
    const auto black_man = [&b](int c) { return b[c] == BLACK_MAN ? 1 : 0; };
    const auto white_man = [&b](int c) { return b[c] == WHITE_MAN ? 1 : 0; };
    for (const int c : {15, 16, 20, 21}) r += 2 * black_man(c);
    for (const int c : {30, 29, 25, 24}) r -= 2 * white_man(c);
    // The half turn maps this set onto itself (13 to 32, 14 to 31, 22 to 23), so both colours
    // share one list.
    for (const int c : {13, 14, 22, 23, 31, 32}) r += 2 * white_man(c) - 2 * black_man(c);
    // The neighbour may be of either colour: the white king on 23 in the table above also earns
    // Black 9 instead of 4.
    if (black_man(24)) r += b[23] == EMPTY ? 4 : 9;
    if (white_man(21)) r -= b[22] == EMPTY ? 4 : 9;
    r += 7 * black_man(30) - 7 * white_man(15);
    // n counts men and kings of both colours, and the sign flips between 16 and 17 pieces.
    if (black_man(25)) r += n <= 16 ? 3 : -3;
    if (white_man(20)) r += n <= 16 ? -3 : 3;
    r += 7 * black_man(29) - 7 * white_man(16);
    return side == BLACK ? r : -r;
}

// Uses ply values up to 51 and both sides to move. The seed is fixed, so the board number in a
// failure message leads back to the same board on every run.
TEST_F(Evaluate, EqualsTheRulesReadLiterally) {
    std::mt19937 rng(4242);
    for (int i = 0; i < 50000; ++i) {
        const Board board = random_board(rng);
        ply = static_cast<int>(rng() % 52);
        for (const int side : {WHITE, BLACK})
            ASSERT_EQ(evaluate(board, side), literal_evaluation(board, side)) << "board " << i << " side " << side;
    }
}

TEST_F(Evaluate, HalfTurnWithColoursAndSideSwappedGivesTheSameScore) {
    std::mt19937 rng(20240611);
    int tested = 0;
    for (int i = 0; i < 50000; ++i) {
        const Board board = random_board(rng);
        // Leaves out boards lacking a colour, among them the empty board, for which the symmetry
        // does not hold.
        if (!has_colour(board, WHITE) || !has_colour(board, BLACK)) continue;
        ++tested;
        ply = static_cast<int>(rng() % 40);
        const Board turned = mirrored(board);
        for (const int side : {WHITE, BLACK})
            ASSERT_EQ(evaluate(board, side), evaluate(turned, opponent(side))) << "board " << i << " side " << side;
    }
    // Guards against the skip above emptying the test: more than 40000 of the 50000 boards must
    // really have been compared.
    EXPECT_GT(tested, 40000);
}

// Without pieces the half turn changes nothing, yet Black is still the colour found to have lost.
// Black to move gets -5000 where symmetry would ask for White's 5000.
TEST_F(Evaluate, OnlyTheEmptyBoardBreaksTheSymmetry) {
    const Board board = empty_board();
    EXPECT_EQ(evaluate(board, BLACK), -5000);
    EXPECT_EQ(evaluate(mirrored(board), WHITE), 5000);
}

TEST_F(Evaluate, TermsAddUpToTheScore) {
    std::mt19937 rng(77);
    for (int i = 0; i < 20000; ++i) {
        const Board board = random_board(rng);
        ply = static_cast<int>(rng() % 40);
        for (const int side : {WHITE, BLACK}) {
            const EvaluationTerms t = evaluation_terms(board, side);
            ASSERT_EQ(t.score, evaluate(board, side));
            // Without material on one side the score is the fixed win or loss value, not the sum
            // of the terms.
            if (t.no_material != 0) continue;
            int raw = t.material + t.exchange;
            // The white columns already carry their sign from Black's view, so both columns are
            // added, never subtracted.
            for (const TermColumns& term : {t.side_to_move, t.balance, t.only_kings, t.back_row, t.centre, t.side_edge,
                                            t.cell_24_21, t.cell_30_15, t.cell_25_20, t.cell_29_16})
                raw += term.black + term.white;
            ASSERT_EQ(raw, t.raw);
            ASSERT_EQ(side == BLACK ? raw : -raw, t.score);
        }
    }
}

// Traced: material 200 - 400 = -200, exchange -133, White to move -3, balance -2 for Black's
// single man and +4 for White's two in the same half. The sum is -334 for Black, hence 334 for
// White.
TEST_F(Evaluate, BreakdownOfAWorkedExample) {
    // Black man on 10, White men on 34 and 35, White to move.
    const EvaluationTerms t = evaluation_terms(board_with({{BLACK_MAN, {10}}, {WHITE_MAN, {34, 35}}}), WHITE);
    EXPECT_EQ(t.black_men[0], 1);
    EXPECT_EQ(t.black_men[1], 0);
    EXPECT_EQ(t.white_men[0], 0);
    EXPECT_EQ(t.white_men[1], 2);
    EXPECT_EQ(t.pieces, 3);
    EXPECT_EQ(t.no_material, 0);
    EXPECT_EQ(t.material, -200);
    EXPECT_EQ(t.exchange, -133);
    EXPECT_EQ(t.side_to_move.black, 0);
    EXPECT_EQ(t.side_to_move.white, -3);
    EXPECT_EQ(t.balance.black, -2);
    EXPECT_EQ(t.balance.white, 4);
    EXPECT_EQ(t.raw, -334);
    EXPECT_EQ(t.score, 334);
}

TEST_F(Evaluate, BreakdownNamesTheColourWithoutMaterial) {
    EXPECT_EQ(evaluation_terms(empty_board(), WHITE).no_material, BLACK);
    EXPECT_EQ(evaluation_terms(board_with({{BLACK_KING, {20}}}), WHITE).no_material, WHITE);
    // Cells 20 and 21 lie in different halves, so each king counter must show one.
    const EvaluationTerms t = evaluation_terms(board_with({{WHITE_KING, {20, 21}}}), WHITE);
    EXPECT_EQ(t.no_material, BLACK);
    EXPECT_EQ(t.white_kings[0], 1);
    EXPECT_EQ(t.white_kings[1], 1);
    EXPECT_EQ(t.score, 5000);
}

}  // namespace
}  // namespace tavrin
