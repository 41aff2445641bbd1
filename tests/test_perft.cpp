// Leaf counts of the move tree, and the piece sets that follow the moves down
// the tree.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/piece_sets.h"
#include "host/position_text.h"
#include "move_test_support.h"

namespace tavrin::test {
namespace {

// A text that does not parse is reported through EXPECT_TRUE, which lets the caller carry on, so
// the counts that fail after it follow from this one.
host::Position start_position() {
    host::Position position;
    std::string error;
    EXPECT_TRUE(host::parse_fen(host::START_FEN, position, error)) << error;
    return position;
}

// Published for Russian draughts; the counts agree on every depth where the
// published tables agree with each other.
TEST(Perft, StartPositionToDepthSeven) {
    // Entry depth - 1 holds the count for a depth: expected[0] = 7 is the number of first moves,
    // and expected[1] = 49 the positions after one move from each side.
    const uint64_t expected[] = {7, 49, 302, 1469, 7482, 37986, 190146};
    host::Position position = start_position();
    const Board before = position.board;
    for (int depth = 1; depth <= 7; ++depth) {
        EXPECT_EQ(perft(position.board, position.side, depth), expected[depth - 1]) << "depth " << depth;
        // One board serves all seven depths, so a count that left a piece out of place would spoil
        // the next depth as well.
        EXPECT_EQ(position.board, before);
    }
    EXPECT_EQ(perft(position.board, position.side, 0), 1u);
}

// The tree walked with the reference generators on copied boards.
uint64_t reference_perft(const Board& board, int side, int depth) {
    if (depth == 0) return 1;
    std::vector<PlainMove> moves = reference_captures(board, side);
    // Capturing is compulsory, so quiet moves are generated only when there is no capture. If both
    // lists are empty, the loop below adds nothing and a line that ends early counts as zero
    // leaves.
    if (moves.empty()) moves = reference_quiet_moves(board, side);
    uint64_t leaves = 0;
    for (const PlainMove& m : moves) {
        Board next = board;
        // The start cell is emptied before the landing cell is filled: a capture may come back
        // round to the cell it left, and the other order would erase the piece.
        next[m.from] = EMPTY;
        next[m.to] = m.to_code;
        for (const auto& [code, cell] : m.captured) next[cell] = EMPTY;
        // Sides are 1 and 2, so the XOR with 3 swaps them: 1 ^ 3 = 2 and 2 ^ 3 = 1.
        leaves += reference_perft(next, side ^ 3, depth - 1);
    }
    return leaves;
}

TEST(Perft, AgreesWithTheReferenceFromRandomPositions) {
    std::mt19937 rng(31337);
    for (int i = 0; i < 1000; ++i) {
        Board board = random_board(rng, 0.55 + 0.3 * (rng() % 100) / 100.0);
        int pieces[3] = {0, 0, 0};
        // The mask keeps the two side bits and drops the king bit, so men and kings of a side are
        // counted together and empty cells go to slot 0.
        for (const int cell : PLAYABLE) pieces[board[cell] & 3]++;
        // Boards with more than twelve pieces on a side are passed over, so fewer than 1000
        // positions may be compared.
        if (pieces[WHITE] > 12 || pieces[BLACK] > 12) continue;
        const int side = 1 + static_cast<int>(rng() % 2);
        ASSERT_EQ(perft(board, side, 3), reference_perft(board, side, 3)) << "position " << i;
    }
}

// Every node's moves made and taken back, down to the leaves.
uint64_t perft_making_every_move(Board& board, int side, int depth) {
    if (depth == 0) return 1;
    // Each level needs a list of its own, since the recursion below runs while the caller is still
    // going through its moves.
    MoveList list;
    const int count = generate_legal_moves(board, list, side);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        make_move(board, list[i]);
        leaves += perft_making_every_move(board, opponent(side), depth - 1);
        // The rest of the list was generated for the board as it stood here, so each move has to
        // be taken back before the next is made.
        unmake_move(board, list[i]);
    }
    return leaves;
}

TEST(SlowPerft, CountingTheLastPlyEqualsMakingItToDepthNine) {
    host::Position position = start_position();
    // Both counts work from the same position, in an order C++ leaves open, so they are comparable
    // only if each leaves the board as it found it.
    EXPECT_EQ(perft(position.board, position.side, 9), perft_making_every_move(position.board, position.side, 9));
}

// ---- Piece sets ---------------------------------------------------------------

void expect_same_sets(const PieceSets& a, const PieceSets& b) {
    EXPECT_EQ(a.white, b.white);
    EXPECT_EQ(a.black, b.black);
    EXPECT_EQ(a.kings, b.kings);
}

// Every step and jump of the bit shifts lands where the cell offsets do, and
// a step off the board gives no cell.
TEST(PieceSets, StepsAndJumpsFollowTheCellOffsets) {
    // The shifts take their offset as a template argument, so a direction known only at run time
    // has to be mapped by a switch. The default branch stands for -5.
    const auto steps = [](uint32_t set, int d) {
        switch (d) {
            case 4: return std::pair{step<4>(set), jump<4>(set)};
            case 5: return std::pair{step<5>(set), jump<5>(set)};
            case -4: return std::pair{step<-4>(set), jump<-4>(set)};
            default: return std::pair{step<-5>(set), jump<-5>(set)};
        }
    };
    for (const int cell : PLAYABLE) {
        for (const int d : DIRECTIONS) {
            const auto [one, two] = steps(cell_bit(cell), d);
            const bool step_on = is_playable_cell(cell + d);
            EXPECT_EQ(one, step_on ? cell_bit(cell + d) : 0u) << cell << " step " << d;
            // A jump needs its middle cell on the board as well as its landing cell. If either is
            // off, the expected set is empty.
            EXPECT_EQ(two, step_on && is_playable_cell(cell + 2 * d) ? cell_bit(cell + 2 * d) : 0u)
                << cell << " jump " << d;
        }
    }
}

TEST(PieceSets, ReadEveryCellOfTheBoard) {
    std::mt19937 rng(5);
    // EXPECT_EQ does not stop the test, so the loop condition ends it after the first bad board
    // instead of reporting thousands.
    for (int i = 0; i < 2000 && !::testing::Test::HasFailure(); ++i) {
        const Board board = random_board(rng, (rng() % 100) / 100.0);
        const PieceSets s = piece_sets(board);
        for (int bit = 0; bit < PLAYABLE_CELLS; ++bit) {
            const int v = board[CELL_OF_BIT[bit]];
            EXPECT_EQ((s.white >> bit) & 1, (v & WHITE) ? 1u : 0u);
            EXPECT_EQ((s.black >> bit) & 1, (v & BLACK) ? 1u : 0u);
            EXPECT_EQ((s.kings >> bit) & 1, (v & KING) ? 1u : 0u);
        }
    }
}

TEST(PieceSets, FollowEveryMoveOfRandomBoards) {
    std::mt19937 rng(6);
    for (int i = 0; i < 5000 && !::testing::Test::HasFailure(); ++i) {
        Board board = random_board(rng, 0.4 + 0.5 * (rng() % 100) / 100.0);
        const int side = 1 + static_cast<int>(rng() % 2);
        // Taken once, before any move: sets_after works from this and the move alone, and its
        // result is compared with a fresh reading of the changed board.
        const PieceSets before = piece_sets(board);
        MoveList list;
        const int count = generate_legal_moves(board, list, side);
        for (int k = 0; k < count; ++k) {
            make_move(board, list[k]);
            expect_same_sets(sets_after(before, list[k]), piece_sets(board));
            unmake_move(board, list[k]);
        }
    }
}

}  // namespace
}  // namespace tavrin::test
