// Make and unmake, the ply counter, the quick capture test and the line test.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/captures.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/piece_sets.h"
#include "move_test_support.h"

namespace tavrin::test {
namespace {

// A black man on 33 has two quiet moves, 33+4=37 and 33+5=38, both onto the last row, where it
// becomes a king. Unmaking has to put a man back on 33, not the king that stood on 37.
TEST(MakeMove, CrowningManComesBackAsAMan) {
    Board board = board_with({{BLACK_MAN, 33}});
    MoveList list;
    ASSERT_EQ(generate_legal_moves(board, list, BLACK), 2);
    // Relies on the generator listing the +4 step first; the next check stops the test if that
    // order changes.
    const Move& move = list[0];
    ASSERT_EQ(move_to_cell(move), 37);
    // ply is shared state outside the board and need not be zero here, since the random games
    // below play moves they do not take back. Only the change is compared.
    const int ply_before = ply;
    make_move(board, move);
    EXPECT_EQ(board[33], EMPTY);
    EXPECT_EQ(board[37], BLACK_KING);
    EXPECT_EQ(ply, ply_before + 1);
    unmake_move(board, move);
    EXPECT_EQ(board[33], BLACK_MAN);
    EXPECT_EQ(board[37], EMPTY);
    EXPECT_EQ(ply, ply_before);
}

TEST(MakeMove, RingCaptureEndsOnItsOrigin) {
    // The man can go round either way: 15, 23, 33, 25, 15 over 19, 28, 29, 20, or the reverse,
    // hence two moves. Origin and destination are one cell, so it has to be emptied before it is
    // filled, or the man disappears.
    const Board start =
        board_with({{BLACK_MAN, 15}, {WHITE_MAN, 19}, {WHITE_MAN, 20}, {WHITE_MAN, 28}, {WHITE_MAN, 29}});
    Board board = start;
    MoveList list;
    ASSERT_EQ(generate_captures(board, list, BLACK), 2);
    for (int i = 0; i < 2; ++i) {
        make_move(board, list[i]);
        EXPECT_EQ(board, board_with({{BLACK_MAN, 15}}));
        unmake_move(board, list[i]);
        EXPECT_EQ(board, start);
    }
}

// Plays every move of the position and takes it back, checking what the move
// changed; returns the number of moves.
int check_every_move(Board& board, int side) {
    MoveList list;
    const int count = generate_legal_moves(board, list, side);
    // Copied after generation, so a difference found below comes from make_move or unmake_move and
    // not from the generator.
    const Board before = board;
    const int ply_before = ply;
    for (int i = 0; i < count; ++i) {
        const Move& move = list[i];
        SCOPED_TRACE("move " + std::to_string(i));
        make_move(board, move);
        EXPECT_EQ(ply, ply_before + 1);
        // move.to carries the piece code as it is after the move, so a man that crowns is expected
        // here as a king.
        EXPECT_EQ(board[move_to_cell(move)], packed_code(move.to));
        // A ring capture finishes on its origin, which then holds the piece and is not empty.
        if (move_from_cell(move) != move_to_cell(move)) {
            EXPECT_EQ(board[move_from_cell(move)], EMPTY);
        }
        // A captured entry packs the cell with the piece that stood there. The code is compared
        // with the copy because make_move has already emptied the cell.
        for (int k = 0; k < capture_count(move); ++k) {
            EXPECT_EQ(before[packed_cell(move.captured[k])], packed_code(move.captured[k]));
            EXPECT_EQ(board[packed_cell(move.captured[k])], EMPTY);
        }
        // The whole list belongs to this one position, so a move has to be taken back before the
        // next is made.
        unmake_move(board, move);
        EXPECT_EQ(board, before);
        EXPECT_EQ(ply, ply_before);
    }
    return count;
}

TEST(MakeMove, EveryMoveOfRandomGamesIsTakenBackExactly) {
    std::mt19937 rng(2024);
    int positions = 0;
    for (int game = 0; game < 300; ++game) {
        Board board = empty_board();
        for (int cell = 5; cell <= 17; ++cell)
            if (is_playable_cell(cell)) board[cell] = BLACK_MAN;
        for (int cell = 28; cell <= 40; ++cell)
            if (is_playable_cell(cell)) board[cell] = WHITE_MAN;
        int side = WHITE;
        // No draw rule applies in this loop, so the cap ends games in which kings could wander
        // forever.
        for (int move_number = 0; move_number < 200; ++move_number) {
            const int count = check_every_move(board, side);
            ++positions;
            if (count == 0 || ::testing::Test::HasFailure()) break;
            MoveList list;
            // check_every_move keeps its list to itself and restores the board, so the moves are
            // generated again. count is above zero here, which makes the remainder below a valid
            // index.
            generate_legal_moves(board, list, side);
            make_move(board, list[rng() % count]);
            side = opponent(side);
        }
        if (::testing::Test::HasFailure()) break;
    }
    // Keeps the test from passing on too little: 300 games have to average more than 33 positions
    // each.
    EXPECT_GT(positions, 10000);
}

TEST(MakeMove, EveryMoveOfRandomBoardsIsTakenBackExactly) {
    std::mt19937 rng(77);
    for (int i = 0; i < 5000 && !::testing::Test::HasFailure(); ++i) {
        Board board = random_board(rng, 0.6);
        check_every_move(board, 1 + static_cast<int>(rng() % 2));
    }
}

// ---- has_capture and capture_on_line -----------------------------------------

struct CaptureTestCase {
    // Becomes part of the GoogleTest name, so it has to be unique and made of letters and digits.
    const char* name;
    std::vector<Piece> pieces;
    int side;
    int expected;
};

// A capture needs an enemy piece with an empty cell right behind it. ManBackward: 21-5=16 is white
// and 16-5=11 is empty. KingAtADistance: 10 to 25 are empty, 30 is white, 35 is free.
// EdgePieceCannotBeTaken: behind 14 comes 14-5=9, which is not on the board.
const CaptureTestCase HAS_CAPTURE_CASES[] = {
    {"ManForward", {{BLACK_MAN, 21}, {WHITE_MAN, 25}}, BLACK, 1},
    {"ManLandingBlocked", {{BLACK_MAN, 21}, {WHITE_MAN, 25}, {WHITE_MAN, 29}}, BLACK, 0},
    {"ManBackward", {{BLACK_MAN, 21}, {WHITE_MAN, 16}}, BLACK, 1},
    {"OwnPieceIsNotTaken", {{BLACK_MAN, 21}, {BLACK_MAN, 25}}, BLACK, 0},
    {"EdgePieceCannotBeTaken", {{WHITE_MAN, 19}, {BLACK_MAN, 14}}, WHITE, 0},
    {"KingAtADistance", {{BLACK_KING, 5}, {WHITE_MAN, 30}}, BLACK, 1},
    {"KingBlockedByOwnMan", {{BLACK_KING, 5}, {WHITE_MAN, 30}, {BLACK_MAN, 20}}, BLACK, 0},
    {"KingTwoPiecesInARow", {{WHITE_KING, 40}, {BLACK_MAN, 30}, {BLACK_MAN, 25}}, WHITE, 0},
    {"KingBackwards", {{WHITE_KING, 5}, {BLACK_KING, 15}}, WHITE, 1},
    {"WhiteIsNotBlack", {{BLACK_MAN, 21}, {WHITE_MAN, 25}}, WHITE, 1},
    {"NotASide", {{BLACK_MAN, 21}, {WHITE_MAN, 25}}, 3, 0},
};

class HasCapture : public ::testing::TestWithParam<CaptureTestCase> {};

TEST_P(HasCapture, AnswersTheExamples) {
    const CaptureTestCase& c = GetParam();
    Board board = empty_board();
    for (const Piece& p : c.pieces) board[p.cell] = p.code;
    EXPECT_EQ(has_capture(board, c.side), c.expected);
    MoveList list;
    EXPECT_EQ(generate_captures(board, list, c.side) > 0 ? 1 : 0, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, HasCapture, ::testing::ValuesIn(HAS_CAPTURE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(HasCapture, AgreesWithTheGeneratorOnAnyBoard) {
    std::mt19937 rng(99);
    for (int i = 0; i < 100000; ++i) {
        const Board start = random_board(rng, 0.3 + 0.6 * (rng() % 100) / 100.0);
        for (const int side : {WHITE, BLACK}) {
            Board board = start;
            MoveList list;
            const int count = generate_captures(board, list, side);
            // The generator marks taken pieces on the board while it searches. A mark left behind
            // would also spoil the has_capture call below.
            ASSERT_EQ(board, start);
            ASSERT_EQ(has_capture(board, side), count > 0 ? 1 : 0);
        }
    }
}

TEST(CaptureOnLine, LooksBothWaysAlongOneLineOnly) {
    const Board board = board_with({{WHITE_MAN, 30}, {BLACK_MAN, 24}});
    // From 15 the ±5 line runs 5..40 through 30; the ±4 line runs 11..31.
    EXPECT_EQ(capture_on_line(board, 15, 5, WHITE), 1);
    EXPECT_EQ(capture_on_line(board, 35, 5, WHITE), 1);
    EXPECT_EQ(capture_on_line(board, 15, 4, WHITE), 0);
    // The last argument is the colour to be taken, not the side to move: the first piece met from
    // 15 is the white one on 30, so asking for black gives 0.
    EXPECT_EQ(capture_on_line(board, 15, 5, BLACK), 0);
    // 24 lies on the ±4 line 8..32; the cell tested is never read itself.
    EXPECT_EQ(capture_on_line(board, 32, 4, BLACK), 1);
    EXPECT_EQ(capture_on_line(board, 12, 4, BLACK), 1);
    EXPECT_EQ(capture_on_line(board, 24, 4, BLACK), 0);
}

TEST(CaptureOnLine, EndsAtTheEdgeAndAtTakenPieces) {
    Board board = board_with({{WHITE_MAN, 10}, {WHITE_MAN, 25}});
    // 5 is a corner: the - direction of both lines leaves the board at once.
    EXPECT_EQ(capture_on_line(board, 5, 5, WHITE), 1);
    EXPECT_EQ(capture_on_line(board, 5, 4, WHITE), 0);
    // A man on the edge cell 14 has no cell behind it on the ±4 line.
    board[14] = WHITE_MAN;
    EXPECT_EQ(capture_on_line(board, 22, 4, WHITE), 0);
    // A piece already taken (OFF_BOARD) can neither be taken nor passed.
    board[10] = OFF_BOARD;
    // The man on 25 makes this check meaningful: a scan that passed the mark on 10 would find 25
    // with 30 empty behind it and answer 1.
    EXPECT_EQ(capture_on_line(board, 5, 5, WHITE), 0);
}

// The sets' form against the board's, on boards with pieces marked taken as
// the capture generator marks them: from every cell, both lines, both
// colours.
TEST(CaptureOnLine, SetsAnswerAsTheBoardDoes) {
    std::mt19937 rng(123);
    for (int i = 0; i < 20000 && !::testing::Test::HasFailure(); ++i) {
        Board board = random_board(rng, 0.3 + 0.6 * (rng() % 100) / 100.0);
        // Zero to three marks; one may fall on an empty cell or repeat an earlier one, and both
        // forms still have to agree.
        for (int marks = static_cast<int>(rng() % 4); marks > 0; --marks)
            board[PLAYABLE[rng() % PLAYABLE_CELLS]] = OFF_BOARD;
        uint32_t occupied = 0, white = 0, black = 0;
        for (const int cell : PLAYABLE) {
            // A marked cell has to count as occupied while belonging to neither colour, so that it
            // blocks a scan but cannot be taken.
            if (!(board[cell] & EMPTY)) occupied |= cell_bit(cell);
            if (board[cell] & WHITE) white |= cell_bit(cell);
            if (board[cell] & BLACK) black |= cell_bit(cell);
        }
        for (const int cell : PLAYABLE)
            for (const int line : {4, 5}) {
                EXPECT_EQ(capture_on_line(cell, line, white, occupied), capture_on_line(board, cell, line, WHITE) == 1);
                EXPECT_EQ(capture_on_line(cell, line, black, occupied), capture_on_line(board, cell, line, BLACK) == 1);
            }
    }
}

}  // namespace
}  // namespace tavrin::test
