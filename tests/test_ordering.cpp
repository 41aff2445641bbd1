#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "search/ordering.h"

namespace tavrin {
namespace {

// History, killers and ply are process-wide: each test starts from empty
// tables at ply 0 and leaves them as it found them.
class OrderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_history_, history_table, sizeof saved_history_);
        saved_killers_ = killer_moves;
        saved_ply_ = ply;
        clear_history();
        clear_killers();
        ply = 0;
    }
    void TearDown() override {
        std::memcpy(history_table, saved_history_, sizeof saved_history_);
        killer_moves = saved_killers_;
        ply = saved_ply_;
    }

private:
    int saved_history_[BOARD_CELLS][BOARD_CELLS];
    KillerTables saved_killers_;
    int saved_ply_;
};

Move quiet_move(int from, int to) {
    Move move{};
    move.length = 2;
    move.from = pack(WHITE_MAN, from);
    move.to = pack(WHITE_MAN, to);
    return move;
}

// Moves named 'a', 'b', ... start on cells 5, 6, ... and all end on cell 40.
Move named_move(char name) { return quiet_move(5 + (name - 'a'), 40); }

std::string names_of(const MoveList& list, int count) {
    std::string names;
    for (int n = 0; n < count; ++n) names += static_cast<char>('a' + move_from_cell(list[n]) - 5);
    return names;
}

TEST_F(OrderingTest, SortFollowsTheQuicksortPartitionExactly) {
    struct Case {
        std::vector<int> scores;  // of moves a, b, c, ... in list order
        std::string order;
    };
    const Case cases[] = {
        {{7}, "a"},
        {{0, 0}, "ba"},
        {{5, 5, 5}, "cba"},
        {{1, 1, 1, 1}, "cdab"},
        {{3, 999999, 7, 99999, 7, 0}, "bdecaf"},
        {{5, 5, 1, 1, 5, 1, 5, 1}, "egabhfcd"},
        {{0, 4, 4, 9, 0, 9, 4, 0, 1}, "dfgbcihae"},
        {{2, 0, 2, 0, 2, 0, 2}, "ceagfbd"},
        {{1, 2}, "ba"},
        {{2, 1}, "ab"},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(c.scores.size());
        MoveList list{};
        OrderScores scores{};
        for (int n = 0; n < count; ++n) {
            list[n] = named_move(static_cast<char>('a' + n));
            scores[n] = c.scores[n];
        }
        sort_moves(scores, list, 0, count - 1);
        EXPECT_EQ(names_of(list, count), c.order);
        for (int n = 0; n < count; ++n)  // every score travels with its move
            EXPECT_EQ(scores[n], c.scores[move_from_cell(list[n]) - 5]) << c.order << " at " << n;
    }
}

TEST_F(OrderingTest, SortSwapsWholeMoveRecords) {
    MoveList list{};
    OrderScores scores{};
    list[0] = quiet_move(10, 15);
    list[1] = quiet_move(20, 28);
    list[1].length = 3;
    list[1].captured[0] = pack(BLACK_MAN, 24);
    list[1].path[0] = 28;
    scores[0] = 1;
    scores[1] = 2;
    sort_moves(scores, list, 0, 1);
    EXPECT_EQ(list[0].length, 3);
    EXPECT_EQ(list[0].captured[0], pack(BLACK_MAN, 24));
    EXPECT_EQ(list[0].path[0], 28);
    EXPECT_EQ(list[1].length, 2);
    EXPECT_EQ(move_from_cell(list[1]), 10);
}

TEST_F(OrderingTest, TableMoveThenKillersThenHistory) {
    ply = 7;
    update_killers(11, 16);  // becomes the second killer
    update_killers(12, 17);  // the first killer
    history_table[13][18] = 500;
    history_table[14][19] = 20;
    history_table[11][16] = 100000;  // a killer scores as a killer, not by history

    MoveList list{};
    OrderScores scores{};
    list[0] = quiet_move(14, 19);
    list[1] = quiet_move(11, 16);
    list[2] = quiet_move(15, 20);
    list[3] = quiet_move(12, 17);
    list[4] = quiet_move(13, 18);
    list[5] = quiet_move(10, 14);
    order_moves(list, scores, 6, 10, 14);

    const int expected_from[] = {10, 12, 11, 13, 14, 15};
    const int expected_score[] = {TT_MOVE_SCORE, KILLER1_SCORE, KILLER2_SCORE, 500, 20, 0};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(move_from_cell(list[n]), expected_from[n]) << n;
        EXPECT_EQ(scores[n], expected_score[n]) << n;
    }
}

TEST_F(OrderingTest, TableMoveOutranksItsOwnKillerSlot) {
    ply = 2;
    update_killers(20, 24);
    MoveList list{};
    OrderScores scores{};
    list[0] = quiet_move(21, 25);
    list[1] = quiet_move(20, 24);
    order_moves(list, scores, 2, 20, 24);
    EXPECT_EQ(move_from_cell(list[0]), 20);
    EXPECT_EQ(scores[0], TT_MOVE_SCORE);
}

TEST_F(OrderingTest, MoveMatchesOnlyWhenBothCellsAgree) {
    ply = 4;
    update_killers(20, 25);
    MoveList list{};
    OrderScores scores{};
    list[0] = quiet_move(20, 24);  // same from cell as the killer and the table move
    list[1] = quiet_move(21, 25);  // same to cell
    order_moves(list, scores, 2, 20, 23);
    EXPECT_EQ(scores[0], 0);
    EXPECT_EQ(scores[1], 0);
}

TEST_F(OrderingTest, KillersBelongToTheirOwnPly) {
    ply = 3;
    update_killers(20, 24);
    ply = 4;
    MoveList list{};
    OrderScores scores{};
    list[0] = quiet_move(21, 25);
    list[1] = quiet_move(20, 24);
    history_table[21][25] = 1;
    order_moves(list, scores, 2, -1, -1);
    EXPECT_EQ(move_from_cell(list[0]), 21);
    EXPECT_EQ(scores[1], 0);
}

TEST_F(OrderingTest, ClearedKillersScoreNothing) {
    for (int p = 0; p < KILLER_PLIES; ++p) {
        ply = p;
        update_killers(20, 24);
        update_killers(21, 25);
    }
    clear_killers();
    for (int p = 0; p < KILLER_PLIES; ++p) {
        ply = p;
        MoveList list{};
        OrderScores scores{};
        list[0] = quiet_move(20, 24);
        list[1] = quiet_move(21, 25);
        order_moves(list, scores, 2, -1, -1);
        EXPECT_EQ(scores[0], 0) << "ply " << p;
        EXPECT_EQ(scores[1], 0) << "ply " << p;
    }
}

TEST_F(OrderingTest, KillerUpdatesShiftAndSwapSlots) {
    ply = 5;
    const KillerTables& k = killer_moves;
    struct Step {
        int from, to;
        int first_from, first_to, second_from, second_to;
    };
    const Step steps[] = {
        {10, 14, 10, 14, 0, 0},   // into the empty first slot
        {11, 15, 11, 15, 10, 14}, // the first moves down
        {11, 15, 11, 15, 10, 14}, // the current first again: no change
        {10, 14, 10, 14, 11, 15}, // the current second: the slots swap
        {12, 16, 12, 16, 10, 14}, // a new move drops the old second
        {12, 17, 12, 17, 12, 16}, // same from cell, other to cell: a new move
    };
    for (const Step& s : steps) {
        update_killers(s.from, s.to);
        EXPECT_EQ(k.first_from[5], s.first_from);
        EXPECT_EQ(k.first_to[5], s.first_to);
        EXPECT_EQ(k.second_from[5], s.second_from);
        EXPECT_EQ(k.second_to[5], s.second_to);
    }
    for (int p = 0; p < KILLER_PLIES; ++p) {
        if (p != 5) {
            EXPECT_EQ(k.first_from[p] | k.first_to[p] | k.second_from[p] | k.second_to[p], 0) << p;
        }
    }
}

TEST_F(OrderingTest, PlyFiftyHasItsOwnKillerSlots) {
    ply = 49;
    update_killers(10, 14);
    ply = 50;
    update_killers(11, 15);
    update_killers(12, 16);
    EXPECT_EQ(killer_moves.first_from[49], 10);
    EXPECT_EQ(killer_moves.second_from[49], 0);
    EXPECT_EQ(killer_moves.first_from[50], 12);
    EXPECT_EQ(killer_moves.second_from[50], 11);
}

TEST_F(OrderingTest, HistoryBonusIsDepthSquaredAboveOne) {
    const int depths[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 4}, {3, 9}, {10, 100}};
    for (const auto& d : depths) EXPECT_EQ(history_bonus(d[0]), d[1]) << d[0];
}

TEST_F(OrderingTest, HistoryAccumulatesBonuses) {
    update_history(10, 14, 3);
    update_history(10, 14, 1);
    update_history(10, 14, 2);
    EXPECT_EQ(history_table[10][14], 14);
    EXPECT_EQ(history_table[14][10], 0);
}

TEST_F(OrderingTest, HistoryRescalesWhenAnEntryPassesTheLimit) {
    history_table[10][14] = HISTORY_LIMIT;
    history_table[5][40] = 47;
    history_table[40][5] = 16;
    history_table[22][26] = 15;
    history_table[20][20] = 1000;  // i == j is left alone
    history_table[4][10] = 1000;   // outside the playable span: left alone
    history_table[10][41] = 1000;
    update_history(10, 14, 1);
    EXPECT_EQ(history_table[10][14], 4096);
    EXPECT_EQ(history_table[5][40], 2);
    EXPECT_EQ(history_table[40][5], 1);
    EXPECT_EQ(history_table[22][26], 0);
    EXPECT_EQ(history_table[20][20], 1000);
    EXPECT_EQ(history_table[4][10], 1000);
    EXPECT_EQ(history_table[10][41], 1000);
}

TEST_F(OrderingTest, HistoryAtTheLimitIsNotRescaled) {
    history_table[10][14] = HISTORY_LIMIT - 9;
    history_table[5][40] = 47;
    update_history(10, 14, 3);
    EXPECT_EQ(history_table[10][14], HISTORY_LIMIT);
    EXPECT_EQ(history_table[5][40], 47);
}

}  // namespace
}  // namespace tavrin
