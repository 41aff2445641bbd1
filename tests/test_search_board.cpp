// The search's board: the piece sets, the key and the evaluation counts that
// each move makes from its parent's must equal what the whole board gives.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/legal_moves.h"
#include "board/make_move.h"
#include "eval/evaluate.h"
#include "hash/keys.h"
#include "move_test_support.h"
#include "search/search_board.h"

namespace tavrin::test {
namespace {

// The search's board agrees with a board's own: sets, key and counts.
void expect_agrees(const SearchBoard& s, const Board& board) {
    const SearchBoard fresh = search_board(board);
    EXPECT_EQ(s.sets.white, fresh.sets.white);
    EXPECT_EQ(s.sets.black, fresh.sets.black);
    EXPECT_EQ(s.sets.kings, fresh.sets.kings);
    EXPECT_EQ(s.key, fresh.key);
    EXPECT_EQ(s.counts.fields, fresh.counts.fields);
    EXPECT_TRUE(is_consistent(s));
    EXPECT_EQ(board_of(s.sets), board);
}

// Makes every move of the position on the search's board and on a plain
// board: the two must agree, and the evaluations from the kept counts must
// equal those read from the board.
int check_every_move(const SearchBoard& s, Board& board, int side) {
    MoveList list;
    const int count = generate_legal_moves(board, list, side);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("move " + std::to_string(i));
        const SearchBoard child = board_after(s, list[i]);
        make_move(board, list[i]);
        expect_agrees(child, board);
        EXPECT_EQ(key_for_side(child.key, opponent(side)), position_key(board, opponent(side)));
        EXPECT_EQ(key_after(s.key, list[i]), child.key);
        for (const int to_move : {WHITE, BLACK})
            EXPECT_EQ(evaluate(child.sets, child.counts, to_move), evaluate(board, to_move));
        unmake_move(board, list[i]);
    }
    return count;
}

class SearchBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_keys_with_seed(31);
        ply = 0;
    }
    void TearDown() override { ply = 0; }
};

TEST_F(SearchBoardTest, FollowsEveryMoveOfRandomGames) {
    std::mt19937 rng(99);
    int positions = 0;
    for (int game = 0; game < 1000 && !HasFailure(); ++game) {
        Board board = random_board(rng, 0.3 + 0.6 * (rng() % 100) / 100.0);
        SearchBoard s = search_board(board);
        int side = 1 + static_cast<int>(rng() % 2);
        for (int move_number = 0; move_number < 120 && !HasFailure(); ++move_number) {
            const int count = check_every_move(s, board, side);
            ++positions;
            if (count == 0) break;
            MoveList list;
            generate_legal_moves(board, list, side);
            const Move& move = list[rng() % count];
            s = board_after(s, move);
            make_move(board, move);
            side = opponent(side);
        }
    }
    EXPECT_GT(positions, 10000);
}

// A capture that ends on its own origin changes that cell's piece in place
// when the mover was crowned on the way: the cell's old and new entries must
// both be accounted for.
TEST_F(SearchBoardTest, FollowsCapturesBackToTheirOrigin) {
    std::mt19937 rng(7);
    int rings = 0, crowned_rings = 0;
    for (int i = 0; i < 200000 && crowned_rings < 20 && !HasFailure(); ++i) {
        Board board = random_board(rng, 0.45);
        const SearchBoard s = search_board(board);
        const int side = 1 + static_cast<int>(rng() % 2);
        MoveList list;
        const int count = generate_legal_moves(board, list, side);
        bool ring = false;
        for (int k = 0; k < count; ++k) {
            if (move_from_cell(list[k]) != move_to_cell(list[k]) || capture_count(list[k]) == 0) continue;
            ring = true;
            ++rings;
            crowned_rings += packed_code(list[k].from) != packed_code(list[k].to);
        }
        if (ring) check_every_move(s, board, side);
    }
    EXPECT_GT(rings, 20);
    EXPECT_GT(crowned_rings, 0);
}

}  // namespace
}  // namespace tavrin::test
