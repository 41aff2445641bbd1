/*
 * Checks how the search ranks its moves: the scoring from table move, killers and history, the
 * sort of the packed keys, and the upkeep of the killer and history tables. Scoring writes one key
 * per move, holding the score and the move's list index, and sorting reorders the keys while the
 * move list stays put. The order among equal scores is part of what is tested, so a plain
 * reference quicksort is run beside the real one on random keys and on lists met below real
 * searches. The remaining tests set ply and the tables by hand and read scores or slots back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "host/position_text.h"
#include "search/alpha_beta.h"
#include "search/driver.h"
#include "search/ordering.h"

namespace tavrin {
namespace {

// History, killers and ply are process-wide: each test starts from empty
// tables at ply 0 and leaves them as it found them.
class OrderingTest : public ::testing::Test {
protected:
    // Saving comes before clearing, or TearDown would put back empty tables. GoogleTest runs
    // TearDown after a failed assertion too, so a failing test does not leak its tables into the
    // next one.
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
    // Both memcpy calls take their byte count from this array, so its dimensions must match those
    // of history_table.
    int saved_history_[BOARD_CELLS][BOARD_CELLS];
    KillerTables saved_killers_;
    int saved_ply_;
};

// A move with no captures: length 2 covers just the from and to squares, each packing a piece with
// its cell. Scoring takes no board, so the cells need not form a legal move.
Move quiet_move(int from, int to) {
    Move move{};
    move.length = 2;
    move.from = pack(WHITE_MAN, from);
    move.to = pack(WHITE_MAN, to);
    return move;
}

// The order a node searches its moves in, by their from cells.
std::vector<int> from_cells_in_order(const MoveList& list, const OrderKeys& keys, int count) {
    std::vector<int> cells;
    // The keys are sorted and the list is not, so each move is reached through the index kept in
    // its key.
    for (int n = 0; n < count; ++n) cells.push_back(move_from_cell(list[order_index(keys[n])]));
    return cells;
}

// Scores come out highest first, and ties fall as the partition's swaps leave them, not in list
// order. For {1, 1, 1, 1} the pivot is 1 and both scans stop at once: a swaps with d, then b with
// c, giving dcba. The halves dc and ba are then each swapped, giving cdab.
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
        OrderKeys keys{};
        // The score sits above the low eight bits and the list index within them: score 7 at index
        // 2 is 7 * 256 + 2 = 1794. An index must stay below 256 and a score must fit in 24 bits.
        for (int n = 0; n < count; ++n) keys[n] = static_cast<uint32_t>(c.scores[n]) << 8 | static_cast<uint32_t>(n);
        sort_moves(keys, 0, count - 1);
        std::string names;
        for (int n = 0; n < count; ++n) {
            names += static_cast<char>('a' + order_index(keys[n]));
            EXPECT_EQ(order_score(keys[n]), c.scores[order_index(keys[n])]);  // every score stays with its move
        }
        EXPECT_EQ(names, c.order);
    }
}

// The sort as the rules write it: moves and scores swapped together.
void literal_quicksort(std::vector<int>& scores, std::vector<int>& moves, int lo, int hi) {
    // Sorts lo to hi, both inclusive, in descending order. The pivot is copied by value because
    // the swaps may move the element it came from.
    int i = lo, j = hi;
    const int pivot = scores[(lo + hi) / 2];
    do {
        while (scores[i] > pivot) ++i;
        while (scores[j] < pivot) --j;
        // The scans stop on scores equal to the pivot, so equal scores are swapped as well; this
        // decides the order of ties. The swap is skipped when both scans meet on one element.
        if (i < j) {
            std::swap(scores[i], scores[j]);
            std::swap(moves[i], moves[j]);
        }
        // Equality has to count here: with i == j both must still step past each other, or the
        // loop would never end.
        if (i <= j) {
            ++i;
            --j;
        }
    } while (i <= j);
    // When the scans met on one element, it lies between j and i, is already in its final place
    // and belongs to neither half.
    if (lo < j) literal_quicksort(scores, moves, lo, j);
    if (i < hi) literal_quicksort(scores, moves, i, hi);
}

// Sorts the keys and the literal form side by side; the indices must come
// out in the literal order, and a sole best move must come out first.
void expect_literal_order(const OrderKeys& unsorted, int count) {
    std::vector<int> scores, moves;
    for (int n = 0; n < count; ++n) {
        scores.push_back(order_score(unsorted[n]));
        moves.push_back(order_index(unsorted[n]));
    }
    OrderKeys keys = unsorted;
    sort_moves(keys, 0, count - 1);
    if (count > 1) literal_quicksort(scores, moves, 0, count - 1);
    for (int n = 0; n < count; ++n) ASSERT_EQ(order_index(keys[n]), moves[n]) << "position " << n << " of " << count;
    // This gets the unsorted keys, as it has to find the best move without a sort. When several
    // moves share the highest score the answer is -1, since which of them comes first depends on
    // the partition.
    const int sole = sole_best_move(unsorted, count);
    const int highest = scores[0];
    const int sharing = static_cast<int>(std::count(scores.begin(), scores.end(), highest));
    ASSERT_EQ(sole, sharing == 1 ? moves[0] : -1);
}

TEST_F(OrderingTest, SortEqualsTheLiteralQuicksortOnRandomScores) {
    std::mt19937 rng(77);
    // An ASSERT inside the helper returns from the helper alone, so the loop has to look for a
    // fatal failure itself.
    for (int round = 0; round < 200000 && !HasFatalFailure(); ++round) {
        const int count = 1 + static_cast<int>(rng() % 60);
        const uint32_t spread = 1 + rng() % (round % 3 == 0 ? 4 : 70000);  // few values: many ties
        OrderKeys keys{};
        for (int n = 0; n < count; ++n) keys[n] = (rng() % spread) << 8 | static_cast<uint32_t>(n);
        expect_literal_order(keys, count);
    }
}

// Lists longer than 32 keys, whose partitions scan key by key instead of on
// bit sets of their positions until the ranges are short enough.
TEST_F(OrderingTest, SortEqualsTheLiteralQuicksortOnLongLists) {
    std::mt19937 rng(78);
    for (int round = 0; round < 20000 && !HasFatalFailure(); ++round) {
        // Gives 30 up to MAX_MOVES keys, so lengths on both sides of 32 occur.
        const int count = 30 + static_cast<int>(rng() % (MAX_MOVES - 29));
        const uint32_t spread = 1 + rng() % (round % 3 == 0 ? 4 : 70000);
        OrderKeys keys{};
        for (int n = 0; n < count; ++n) keys[n] = (rng() % spread) << 8 | static_cast<uint32_t>(n);
        expect_literal_order(keys, count);
    }
}

// Lists as the search scores them: the moves of the positions under a
// searched position, with the history, killers and table moves that the
// search left behind, at every ply's killers.
uint64_t expect_literal_order_below(Board& board, int side, int depth) {
    MoveList list;
    const int count = generate_legal_moves(board, list, side);
    uint64_t lists = 0;
    // The -1 cells match no move, so a position without a table move is scored from killers and
    // history alone.
    int table_from = -1, table_to = -1, score = 0, alpha = -WIN_SCORE, beta = WIN_SCORE;
    tt_probe(board, PROBE_MOVE_ONLY, score, alpha, beta, table_from, table_to, side);
    // Scoring reads the killers of the current ply, so one list is scored once per ply to try
    // every pair the search left. Lists of fewer than two moves have no order to check and are not
    // counted.
    for (int at_ply = 0; at_ply < KILLER_PLIES && count > 1; ++at_ply) {
        ply = at_ply;
        OrderKeys keys;
        score_moves(list, count, table_from, table_to, keys);
        expect_literal_order(keys, count);
        // ASSERT needs a function returning void, so this one checks for the helper's failure and
        // returns its count so far.
        if (::testing::Test::HasFatalFailure()) return lists;
        ++lists;
    }
    ply = 0;
    for (int i = 0; depth > 0 && i < count; ++i) {
        make_move(board, list[i]);
        lists += expect_literal_order_below(board, opponent(side), depth - 1);
        unmake_move(board, list[i]);
        ply = 0;
    }
    return lists;
}

TEST_F(OrderingTest, SortEqualsTheLiteralQuicksortOnListsOfRealSearches) {
    const char* fens[] = {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12",
                          "W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14", "B:W21,25,26,29:BK8,11,12",
                          "W:WK18,25,26,30:B7,8,11,K3"};
    uint64_t lists = 0;
    for (const char* fen : fens) {
        host::Position position;
        std::string error;
        ASSERT_TRUE(host::parse_fen(fen, position, error)) << error;
        init_keys_with_seed(9);
        const int stop = 0;
        play_now = &stop;
        SearchLimits limits;
        limits.max_depth = 9;
        limits.echo_to_stdout = false;
        char status[STATUS_LINE_MAX + 1];
        // The search gets a copy, because the walk afterwards starts from position.board.
        Board board = position.board;
        find_best_move(board, position.side, 1000000, status, limits);
        // The flag is local to this loop body, so the pointer to it is dropped before it goes out
        // of scope.
        play_now = nullptr;
        lists += expect_literal_order_below(position.board, position.side, 5);
        ASSERT_FALSE(HasFatalFailure()) << fen;
    }
    // Guards against a walk that passes because it compared next to nothing.
    EXPECT_GT(lists, 1000000u);
}

TEST_F(OrderingTest, TableMoveThenKillersThenHistory) {
    ply = 7;
    update_killers(11, 16);  // becomes the second killer
    update_killers(12, 17);  // the first killer
    history_table[13][18] = 500;
    history_table[14][19] = 20;
    history_table[11][16] = 100000;  // a killer scores as a killer, not by history

    MoveList list{};
    list[0] = quiet_move(14, 19);
    list[1] = quiet_move(11, 16);
    list[2] = quiet_move(15, 20);
    list[3] = quiet_move(12, 17);
    list[4] = quiet_move(13, 18);
    list[5] = quiet_move(10, 14);
    OrderKeys keys{};
    // The table move is 10 to 14, last in the list, so it has to overtake all the others.
    order_moves(list, 6, 10, 14, keys);

    EXPECT_EQ(from_cells_in_order(list, keys, 6), (std::vector<int>{10, 12, 11, 13, 14, 15}));
    const int expected_score[] = {TT_MOVE_SCORE, KILLER1_SCORE, KILLER2_SCORE, 500, 20, 0};
    for (int n = 0; n < 6; ++n) EXPECT_EQ(order_score(keys[n]), expected_score[n]) << n;
}

// The move 20 to 24 is both the table move and the first killer; the table score must win, not the
// killer score.
TEST_F(OrderingTest, TableMoveOutranksItsOwnKillerSlot) {
    ply = 2;
    update_killers(20, 24);
    MoveList list{};
    list[0] = quiet_move(21, 25);
    list[1] = quiet_move(20, 24);
    OrderKeys keys{};
    order_moves(list, 2, 20, 24, keys);
    EXPECT_EQ(from_cells_in_order(list, keys, 2)[0], 20);
    EXPECT_EQ(order_score(keys[0]), TT_MOVE_SCORE);
}

TEST_F(OrderingTest, MoveMatchesOnlyWhenBothCellsAgree) {
    ply = 4;
    update_killers(20, 25);
    MoveList list{};
    list[0] = quiet_move(20, 24);  // same from cell as the killer and the table move
    list[1] = quiet_move(21, 25);  // same to cell
    OrderKeys keys{};
    // The table move is 20 to 23 and the killer 20 to 25, so each listed move shares just one cell
    // with one of them or both. History is empty, so a score other than 0 would mean half a match
    // was accepted.
    score_moves(list, 2, 20, 23, keys);
    EXPECT_EQ(order_score(keys[0]), 0);
    EXPECT_EQ(order_score(keys[1]), 0);
}

TEST_F(OrderingTest, KillersBelongToTheirOwnPly) {
    ply = 3;
    update_killers(20, 24);
    ply = 4;
    MoveList list{};
    list[0] = quiet_move(21, 25);
    list[1] = quiet_move(20, 24);
    // Without this point both moves would score 0, and a tie of two comes out reversed: 20 before
    // 21, just as if the killer of ply 3 had leaked into ply 4.
    history_table[21][25] = 1;
    OrderKeys keys{};
    order_moves(list, 2, -1, -1, keys);
    EXPECT_EQ(from_cells_in_order(list, keys, 2), (std::vector<int>{21, 20}));
    EXPECT_EQ(order_score(keys[1]), 0);
}

TEST_F(OrderingTest, ClearedKillersScoreNothing) {
    for (int p = 0; p < KILLER_PLIES; ++p) {
        ply = p;
        // Two different moves per ply fill both slots, so clearing only the first killers would be
        // noticed.
        update_killers(20, 24);
        update_killers(21, 25);
    }
    clear_killers();
    for (int p = 0; p < KILLER_PLIES; ++p) {
        ply = p;
        MoveList list{};
        list[0] = quiet_move(20, 24);
        list[1] = quiet_move(21, 25);
        OrderKeys keys{};
        score_moves(list, 2, -1, -1, keys);
        EXPECT_EQ(order_score(keys[0]), 0) << "ply " << p;
        EXPECT_EQ(order_score(keys[1]), 0) << "ply " << p;
    }
}

TEST_F(OrderingTest, KillerUpdatesShiftAndSwapSlots) {
    ply = 5;
    const KillerTables& k = killer_moves;
    struct Step {
        int from, to;
        int first_from, first_to, second_from, second_to;
    };
    // The steps build on each other: each row gives the slots expected after its own update and
    // those before it.
    const Step steps[] = {
        {10, 14, 10, 14, 0, 0},    // into the empty first slot
        {11, 15, 11, 15, 10, 14},  // the first moves down
        {11, 15, 11, 15, 10, 14},  // the current first again: no change
        {10, 14, 10, 14, 11, 15},  // the current second: the slots swap
        {12, 16, 12, 16, 10, 14},  // a new move drops the old second
        {12, 17, 12, 17, 12, 16},  // same from cell, other to cell: a new move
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
            // Or-ing the four fields gives 0 only if all are 0, the empty state, so an update that
            // touched another ply shows up.
            EXPECT_EQ(k.first_from[p] | k.first_to[p] | k.second_from[p] | k.second_to[p], 0) << p;
        }
    }
}

// If ply 50 shared the slots of ply 49, its two updates would push 10 to 14 out altogether,
// leaving 12 and 11 there.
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
    // Depths 3, 1 and 2 add 9 + 1 + 4 = 14. The table is indexed by from and then to, so the
    // reverse move gains nothing.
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
    // The bonus of 1 lifts the entry past the limit, and the rescale then divides by 16, rounding
    // down: 47 becomes 2, 16 becomes 1 and 15 becomes 0. The entry that set it off is divided too.
    // Cells 5 and 40 are the ends of the span that is rescaled.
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
    // Depth 3 adds 9, landing exactly on the limit. Only a value above it triggers the rescale, so
    // the unrelated 47 must survive.
    history_table[10][14] = HISTORY_LIMIT - 9;
    history_table[5][40] = 47;
    update_history(10, 14, 3);
    EXPECT_EQ(history_table[10][14], HISTORY_LIMIT);
    EXPECT_EQ(history_table[5][40], 47);
}

}  // namespace
}  // namespace tavrin
