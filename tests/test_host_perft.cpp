// The two leaf counts of host/perft.h: every generated move, as the engine
// counts, and the moves of a node with one result counted once, as the
// published tables that count positions do.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/legal_moves.h"
#include "host/game.h"
#include "host/notation.h"
#include "host/perft.h"
#include "host/position_text.h"
#include "move_test_support.h"

namespace tavrin::host {
namespace {

Position position_of(const char* fen) {
    Position position;
    std::string error;
    EXPECT_TRUE(parse_fen(fen, position, error)) << fen << ": " << error;
    return position;
}

// The published distinct counts of the start position, depths 1 to 13; the
// engine's own count is the same to depth 7.
constexpr uint64_t START_DISTINCT[] = {7,      49,      302,      1469,      7482,      37986,     190146,
                                       929899, 4570586, 22444032, 110917189, 544770444, 2673979569};

TEST(DistinctPerft, StartPositionToDepthEight) {
    const Position start = position_of(START_FEN);
    EXPECT_EQ(count_leaves(start, 0, PerftCount::distinct, 1), 1u);
    for (int depth = 1; depth <= 8; ++depth)
        EXPECT_EQ(count_leaves(start, depth, PerftCount::distinct, 1), START_DISTINCT[depth - 1]) << "depth " << depth;
    // Split across threads the subtrees add up to the same, move by move.
    EXPECT_EQ(count_leaves(start, 8, PerftCount::distinct, 3), START_DISTINCT[7]);
    const std::vector<DivideLine> one = divide_leaves(start, 8, PerftCount::distinct, 1);
    const std::vector<DivideLine> three = divide_leaves(start, 8, PerftCount::distinct, 3);
    ASSERT_EQ(one.size(), 7u);
    ASSERT_EQ(three.size(), one.size());
    uint64_t total = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(three[i].leaves, one[i].leaves) << move_text(one[i].move, true);
        total += one[i].leaves;
    }
    EXPECT_EQ(total, START_DISTINCT[7]);
}

// The engine's own count, which the signatures rest on, is not the distinct
// one from depth 8: captures of the same pieces by two routes count twice.
TEST(DistinctPerft, TheEnginesCountIsUnchanged) {
    const Position start = position_of(START_FEN);
    for (const auto& [depth, leaves] : {std::pair{7, 190146ull}, {8, 929905ull}, {9, 4570667ull}}) {
        EXPECT_EQ(perft(start.board, start.side, depth), leaves) << "depth " << depth;
        for (const int jobs : {1, 3})
            EXPECT_EQ(count_leaves(start, depth, PerftCount::every_move, jobs), leaves) << depth << " " << jobs;
    }
}

TEST(DistinctPerftSlow, StartPositionDepthsNineToEleven) {
    const Position start = position_of(START_FEN);
    for (int depth = 9; depth <= 11; ++depth)
        EXPECT_EQ(count_leaves(start, depth, PerftCount::distinct, 2), START_DISTINCT[depth - 1]) << "depth " << depth;
}

struct ExpectedLine {
    const char* move;  // algebraic, through every landing square
    int routes;
    uint64_t leaves;
};

void expect_divide(const Position& position, int depth, PerftCount count, const std::vector<ExpectedLine>& expected) {
    const std::vector<DivideLine> lines = divide_leaves(position, depth, count, 1);
    ASSERT_EQ(lines.size(), expected.size());
    uint64_t total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(move_text(lines[i].move, true), expected[i].move) << i;
        EXPECT_EQ(lines[i].routes, expected[i].routes) << expected[i].move;
        EXPECT_EQ(lines[i].leaves, expected[i].leaves) << expected[i].move;
        total += lines[i].leaves;
    }
    EXPECT_EQ(count_leaves(position, depth, count, 1), total);
}

// Positions worked out by hand. Each has captures of the same pieces that
// end on the same square by two routes, and captures that do not meet.
TEST(DistinctPerft, DivideMergesExactlyTheMovesWithOneResult) {
    const struct {
        const char* name;
        const char* fen;
        int depth;
        std::vector<ExpectedLine> every_move, distinct;
    } cases[] = {
        // The king on c3 takes the four men around d5 either way round: by
        // d4 first it must land on e5 (only there can it go on), then c7,
        // a5, and may stop on c3, d2 or e1; by b4 first it lands on a5, c7,
        // e5 and stops on c3, b2 or a1. The two rings back to c3 take the
        // same men and leave the same position; the other four stop on
        // squares of their own. Black's man on h8 has one step, g7, after
        // each.
        {"ring by a king",
         "W:WKc3:Bb4,d4,b6,d6,h8",
         2,
         {{"c3:a5:c7:e5:c3", 1, 1},
          {"c3:a5:c7:e5:b2", 1, 1},
          {"c3:a5:c7:e5:a1", 1, 1},
          {"c3:e5:c7:a5:c3", 1, 1},
          {"c3:e5:c7:a5:d2", 1, 1},
          {"c3:e5:c7:a5:e1", 1, 1}},
         {{"c3:a5:c7:e5:c3", 2, 1},
          {"c3:a5:c7:e5:b2", 1, 1},
          {"c3:a5:c7:e5:a1", 1, 1},
          {"c3:e5:c7:a5:d2", 1, 1},
          {"c3:e5:c7:a5:e1", 1, 1}}},
        // The same ring run by a man, which has no choice of landing: two
        // moves, one position.
        {"ring by a man",
         "W:Wc3:Bb4,d4,b6,d6,h8",
         2,
         {{"c3:a5:c7:e5:c3", 1, 1}, {"c3:e5:c7:a5:c3", 1, 1}},
         {{"c3:a5:c7:e5:c3", 2, 1}}},
        // The king on a1 takes c3 and may land on d4 or e5, from either of
        // which it takes f6 and lands on g7 (h8 is taken): two routes, one
        // position, where Black's h8 must take the king (h8:f6). The man on c1
        // takes d2 instead, and Black then has five steps: c3-b2, c3-d2,
        // f6-e5, f6-g5, h8-g7.
        {"king's two routes to one square",
         "W:WKa1,c1:Bc3,f6,h8,d2",
         2,
         {{"c1:e3", 1, 5}, {"a1:d4:g7", 1, 1}, {"a1:e5:g7", 1, 1}},
         {{"c1:e3", 1, 5}, {"a1:d4:g7", 2, 1}}},
        // The man on h6 takes g7 and is crowned on f8, then takes e7 as a
        // king landing on d6 or c5 (b4 stands on the line), and from either
        // takes b4 to a3: two routes, one position, after which Black has
        // d2-e1 and h8-g7 (d2-c1 is taken). The man on c1 takes d2 instead;
        // Black then has g7-f6, e7-d6, e7-f6, b4-a3, b4-c3.
        {"man crowned mid-capture",
         "W:Wh6,c1:Bg7,e7,b4,h8,d2",
         2,
         {{"h6:f8:d6:a3", 1, 2}, {"h6:f8:c5:a3", 1, 2}, {"c1:e3", 1, 5}},
         {{"h6:f8:d6:a3", 2, 2}, {"c1:e3", 1, 5}}},
        // Two captures from h6 to d8 of three men each, but not the same
        // men: over f4 the king may land on e3 (then d4, landing on b6, the
        // one square from which c7 can be taken) or on d2 (then c3, landing
        // on a5, likewise). The positions differ by the man left, c3 or d4,
        // and both are kept; either man then has two steps.
        {"same ends, other men",
         "W:WKh6:Bc7,d4,f4,c3",
         2,
         {{"h6:e3:b6:d8", 1, 2}, {"h6:d2:a5:d8", 1, 2}},
         {{"h6:e3:b6:d8", 1, 2}, {"h6:d2:a5:d8", 1, 2}}},
        // One ply further, without the man on c1: after the crowned king's
        // capture Black's only move is h8-g7, and the king on a3 then has
        // b4, c5, d6, e7, f8, b2 and c1: 7 under each route, counted once.
        {"man crowned mid-capture, two plies on",
         "W:Wh6:Bg7,e7,b4,h8",
         3,
         {{"h6:f8:d6:a3", 1, 7}, {"h6:f8:c5:a3", 1, 7}},
         {{"h6:f8:d6:a3", 2, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Position position = position_of(c.fen);
        expect_divide(position, c.depth, PerftCount::every_move, c.every_move);
        expect_divide(position, c.depth, PerftCount::distinct, c.distinct);
        MoveList list;
        int routes[MAX_MOVES];
        EXPECT_EQ(distinct_moves(position, list, routes), static_cast<int>(c.distinct.size()));
    }
}

// The distinct count walked on copied boards, each node's results kept in a
// set of whole boards.
uint64_t reference_distinct(const Position& position, int depth) {
    if (depth == 0) return 1;
    MoveList list;
    const int count = legal_moves(position, list);
    std::set<Board> seen;
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        const Position next = play_move(position, list[i]);
        if (seen.insert(next.board).second) leaves += reference_distinct(next, depth - 1);
    }
    return leaves;
}

TEST(DistinctPerft, AgreesWithTheReferenceFromRandomPositions) {
    std::mt19937 rng(2027);
    int merged = 0;
    for (int i = 0; i < 1500 && !::testing::Test::HasFailure(); ++i) {
        const Board board = test::random_board(rng, 0.5 + 0.35 * (rng() % 100) / 100.0);
        int pieces[3] = {0, 0, 0};
        for (const int cell : PLAYABLE) pieces[board[cell] & 3]++;
        if (pieces[WHITE] > 12 || pieces[BLACK] > 12) continue;
        const Position position{board, 1 + static_cast<int>(rng() % 2)};
        const uint64_t distinct = count_leaves(position, 3, PerftCount::distinct, 1);
        const uint64_t every = count_leaves(position, 3, PerftCount::every_move, 1);
        ASSERT_EQ(distinct, reference_distinct(position, 3)) << "position " << i;
        ASSERT_LE(distinct, every) << "position " << i;
        MoveList all, kept;
        int routes[MAX_MOVES];
        const int n = distinct_moves(position, kept, routes);
        int total = 0;
        for (int k = 0; k < n; ++k) total += routes[k];
        ASSERT_EQ(total, legal_moves(position, all)) << "position " << i;
        if (distinct < every) ++merged;
    }
    // The boards are full of kings: many of them have moves that meet.
    EXPECT_GT(merged, 10);
}

}  // namespace
}  // namespace tavrin::host
