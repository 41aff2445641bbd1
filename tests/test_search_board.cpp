// The search's board: the piece sets, the key and the evaluation counts that
// each move brings up to date must equal what the whole board gives.
#include <gtest/gtest.h>

#include <random>

#include "board/perft.h"
#include "eval/evaluate.h"
#include "hash/keys.h"
#include "move_test_support.h"
#include "search/search_board.h"

namespace tavrin::test {
namespace {

bool same(const SearchBoard& a, const SearchBoard& b) {
    return a.board == b.board && a.sets.white == b.sets.white && a.sets.black == b.sets.black &&
           a.sets.kings == b.sets.kings && a.key == b.key && a.counts.pieces == b.counts.pieces &&
           a.counts.man_cells == b.counts.man_cells;
}

// Makes and takes back every move of the position: after each move every
// part must agree with the board, and taking it back must restore them all.
int check_every_move(SearchBoard& s, int side) {
    MoveList list;
    const int count = generate_legal_moves(s.board, list, side);
    const SearchBoard before = s;
    for (int i = 0; i < count; ++i) {
        const SearchUndo undo = make_move(s, list[i]);
        EXPECT_TRUE(is_consistent(s)) << "move " << i;
        EXPECT_EQ(key_for_side(s.key, opponent(side)), position_key(s.board, opponent(side)));
        EXPECT_EQ(evaluate(s.board, s.sets, s.counts, opponent(side)), evaluate(s.board, opponent(side)));
        unmake_move(s, list[i], undo);
        EXPECT_TRUE(same(s, before)) << "move " << i;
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
        SearchBoard s = search_board(random_board(rng, 0.3 + 0.6 * (rng() % 100) / 100.0));
        int side = 1 + static_cast<int>(rng() % 2);
        for (int move_number = 0; move_number < 120 && !HasFailure(); ++move_number) {
            const int count = check_every_move(s, side);
            ++positions;
            if (count == 0) break;
            MoveList list;
            generate_legal_moves(s.board, list, side);
            make_move(s, list[rng() % count]);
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
        SearchBoard s = search_board(random_board(rng, 0.45));
        const int side = 1 + static_cast<int>(rng() % 2);
        MoveList list;
        const int count = generate_legal_moves(s.board, list, side);
        bool ring = false;
        for (int k = 0; k < count; ++k) {
            if (move_from_cell(list[k]) != move_to_cell(list[k]) || capture_count(list[k]) == 0) continue;
            ring = true;
            ++rings;
            crowned_rings += packed_code(list[k].from) != packed_code(list[k].to);
        }
        if (ring) check_every_move(s, side);
    }
    EXPECT_GT(rings, 20);
    EXPECT_GT(crowned_rings, 0);
}

}  // namespace
}  // namespace tavrin::test
