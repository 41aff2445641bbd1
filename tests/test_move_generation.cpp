// The quiet and capture generators: the orders and rules of the worked
// examples, agreement with a plain reference generator on many boards, and
// the capacity guards on made-up boards.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/captures.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/piece_sets.h"
#include "board/quiet_moves.h"
#include "move_test_support.h"

namespace tavrin::test {
namespace {

// ---- Quiet moves ------------------------------------------------------------

struct QuietMove {
    // The codes are those of the piece before and after the step. They differ when a man crowns:
    // {10, 6, 5, 9} is a white man, code 5, leaving cell 10 and standing on cell 6 as a king, code
    // 9.
    int from, to, from_code, to_code;
};

struct QuietCase {
    // Becomes part of the test's name through the suite's name generator, so it must be unique
    // within the table and hold only letters, digits and underscores.
    const char* name;
    std::vector<Piece> pieces;
    // May be a value that is no side at all, as the 3 of NotASide, for which the generator must
    // return no moves.
    int side;
    std::vector<QuietMove> expected;
};

// Both ends of the range are included. Numbers in it that are not playable cells are passed over,
// so the list is shorter than last - first + 1 when the range crosses one, as 5 to 17 does at cell
// 9.
std::vector<Piece> row_of_men(int code, int first, int last) {
    std::vector<Piece> pieces;
    for (int c = first; c <= last; ++c)
        if (is_playable_cell(c)) pieces.push_back({code, c});
    return pieces;
}

// The first list is taken by value and grown, so the caller's own list stays as it was.
std::vector<Piece> joined(std::vector<Piece> a, const std::vector<Piece>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The order of the pieces has no effect on the board, unless two name the same cell: then the
// later one stays.
Board board_of(const std::vector<Piece>& pieces) {
    Board board = empty_board();
    for (const Piece& p : pieces) board[p.cell] = p.code;
    return board;
}

// Must stay above QUIET_CASES. Both are built at start-up, in the order they stand in the file,
// and the table copies this list while it is being built.
const std::vector<Piece> FACING_MEN = joined(row_of_men(BLACK_MAN, 5, 17), row_of_men(WHITE_MAN, 28, 40));

// The expected order is part of the test. Pieces come by ascending cell; a white man tries -4
// before -5, a black man +4 before +5. From cell 28 white therefore goes to 24, then 23. A king
// finishes one line, nearest cell first, before it starts the next: from 23 it lists 28, 33, 38,
// then 19, 15, 11, 7.
const QuietCase QUIET_CASES[] = {
    {"WhiteFacingMen",
     FACING_MEN,
     WHITE,
     {{28, 24, 5, 5}, {28, 23, 5, 5}, {29, 25, 5, 5}, {29, 24, 5, 5}, {30, 26, 5, 5}, {30, 25, 5, 5}, {31, 26, 5, 5}}},
    {"BlackFacingMen",
     FACING_MEN,
     BLACK,
     {{14, 19, 6, 6}, {15, 19, 6, 6}, {15, 20, 6, 6}, {16, 20, 6, 6}, {16, 21, 6, 6}, {17, 21, 6, 6}, {17, 22, 6, 6}}},
    {"LoneWhiteKing",
     {{WHITE_KING, 23}},
     WHITE,
     {{23, 28, 9, 9}, {23, 33, 9, 9}, {23, 38, 9, 9}, {23, 19, 9, 9}, {23, 15, 9, 9}, {23, 11, 9, 9}, {23, 7, 9, 9}}},
    {"BlackMenCrowning", {{BLACK_MAN, 28}, {BLACK_MAN, 33}}, BLACK, {{28, 32, 6, 6}, {33, 37, 6, 10}, {33, 38, 6, 10}}},
    {"WhiteManCrowning", {{WHITE_MAN, 10}}, WHITE, {{10, 6, 5, 9}, {10, 5, 5, 9}}},
    {"KingStopsBeforeAnyPiece", {{BLACK_KING, 5}, {WHITE_MAN, 20}}, BLACK, {{5, 10, 10, 10}, {5, 15, 10, 10}}},
    {"MenNeverStepBack", {{BLACK_MAN, 37}, {WHITE_MAN, 8}}, BLACK, {}},
    {"BlockedMen",
     {{WHITE_MAN, 28}, {BLACK_MAN, 23}, {BLACK_MAN, 24}, {WHITE_MAN, 31}, {WHITE_MAN, 26}},
     WHITE,
     {{26, 22, 5, 5}, {26, 21, 5, 5}}},
    {"NotASide", {{WHITE_MAN, 28}, {BLACK_MAN, 10}}, 3, {}},
};

class QuietMoves : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietMoves, ComeInTheFixedOrder) {
    const QuietCase& c = GetParam();
    const Board board = board_of(c.pieces);
    const Board before = board;
    MoveList list;
    const int count = generate_moves(board, list, c.side);
    EXPECT_EQ(board, before);
    // Stops the test on a mismatch, because the loop below indexes the expected moves by the
    // generator's count and would read past their end if there were too many.
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    EXPECT_EQ(count_quiet_moves(board, c.side), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("move " + std::to_string(i));
        // A quiet move has just its origin and destination entries; each captured piece would add
        // one more.
        EXPECT_EQ(list[i].length, 2);
        EXPECT_EQ(move_from_cell(list[i]), c.expected[i].from);
        EXPECT_EQ(move_to_cell(list[i]), c.expected[i].to);
        EXPECT_EQ(packed_code(list[i].from), c.expected[i].from_code);
        EXPECT_EQ(packed_code(list[i].to), c.expected[i].to_code);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, QuietMoves, ::testing::ValuesIn(QUIET_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Captures ----------------------------------------------------------------

struct Sequence {
    // The destination cell has no field of its own: it is the last entry of the path. The codes
    // differ when the man is crowned on the way, even if it ends away from the crowning row.
    int from, from_code, to_code;
    std::vector<int> captured;  // cells; the codes are read from the board
    // Landing cells in order, one for each captured piece, without the origin. It must not be
    // empty, since the test takes the destination from its back.
    std::vector<int> path;
};

struct CaptureCase {
    const char* name;
    std::vector<Piece> pieces;
    int side;
    std::vector<Sequence> expected;
};

// KingLandingRestriction shows a king bound to a landing from which it can go on: from 5 over 15
// it could stop on 20, 25, 30, 35 or 40, but only 25 faces the man on 29, so the others are not
// listed. KingLongAndShortSequences shows that a longer capture does not rule out a shorter one.
// In BlackCrownedMidCapture the man from 30 takes 34, is crowned on 38, and goes on at once as a
// king, taking 28 from a distance and landing on 23.
const CaptureCase CAPTURE_CASES[] = {
    {"ManForward", {{BLACK_MAN, 21}, {WHITE_MAN, 25}}, BLACK, {{21, 6, 6, {25}, {29}}}},
    {"ManBackward", {{BLACK_MAN, 21}, {WHITE_MAN, 16}}, BLACK, {{21, 6, 6, {16}, {11}}}},
    {"ManTakesAKing", {{WHITE_MAN, 30}, {BLACK_KING, 25}}, WHITE, {{30, 5, 5, {25}, {20}}}},
    {"ManEndsOnCrowningRow",
     {{BLACK_MAN, 21}, {WHITE_MAN, 25}, {WHITE_MAN, 34}},
     BLACK,
     {{21, 6, 10, {25, 34}, {29, 39}}}},
    {"RingBackToOrigin",
     {{BLACK_MAN, 15}, {WHITE_MAN, 19}, {WHITE_MAN, 20}, {WHITE_MAN, 28}, {WHITE_MAN, 29}},
     BLACK,
     {{15, 6, 6, {19, 28, 29, 20}, {23, 33, 25, 15}}, {15, 6, 6, {20, 29, 28, 19}, {25, 33, 23, 15}}}},
    {"BlackCrownedMidCapture",
     {{BLACK_MAN, 30}, {WHITE_MAN, 34}, {WHITE_MAN, 28}},
     BLACK,
     {{30, 6, 10, {34, 28}, {38, 23}}}},
    {"WhiteCrownedMidCapture",
     {{WHITE_MAN, 15}, {BLACK_MAN, 11}, {BLACK_MAN, 17}},
     WHITE,
     {{15, 5, 9, {11, 17}, {7, 22}}}},
    {"KingLandingRestriction",
     {{BLACK_KING, 5}, {WHITE_MAN, 15}, {WHITE_MAN, 29}},
     BLACK,
     {{5, 10, 10, {15, 29}, {25, 33}}, {5, 10, 10, {15, 29}, {25, 37}}}},
    {"KingStraightOnContinuation",
     {{BLACK_KING, 5}, {WHITE_MAN, 10}, {WHITE_MAN, 25}},
     BLACK,
     {{5, 10, 10, {10, 25}, {15, 30}},
      {5, 10, 10, {10, 25}, {15, 35}},
      {5, 10, 10, {10, 25}, {15, 40}},
      {5, 10, 10, {10, 25}, {20, 30}},
      {5, 10, 10, {10, 25}, {20, 35}},
      {5, 10, 10, {10, 25}, {20, 40}}}},
    {"KingLongAndShortSequences",
     {{WHITE_KING, 37}, {BLACK_MAN, 33}, {BLACK_MAN, 24}, {BLACK_MAN, 15}},
     WHITE,
     {{37, 9, 9, {33, 24, 15}, {29, 19, 11}},
      {37, 9, 9, {33, 24, 15}, {29, 19, 7}},
      {37, 9, 9, {33, 15}, {25, 10}},
      {37, 9, 9, {33, 15}, {25, 5}}}},
    {"KingEveryLandingWhenNoneGoesOn",
     {{WHITE_KING, 40}, {BLACK_MAN, 30}},
     WHITE,
     {{40, 9, 9, {30}, {25}},
      {40, 9, 9, {30}, {20}},
      {40, 9, 9, {30}, {15}},
      {40, 9, 9, {30}, {10}},
      {40, 9, 9, {30}, {5}}}},
    {"PiecesInAscendingCellOrder",
     {{BLACK_MAN, 12}, {BLACK_MAN, 21}, {WHITE_MAN, 16}, {WHITE_MAN, 25}},
     BLACK,
     {{12, 6, 6, {16, 25}, {20, 30}}, {21, 6, 6, {25}, {29}}, {21, 6, 6, {16}, {11}}}},
    {"NoCapture", {{BLACK_MAN, 21}, {WHITE_MAN, 30}}, BLACK, {}},
    {"NotASide", {{BLACK_MAN, 21}, {WHITE_MAN, 25}}, 0, {}},
};

class Captures : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Captures, ListEverySequenceInDepthFirstOrder) {
    const CaptureCase& c = GetParam();
    Board board = board_of(c.pieces);
    const Board before = board;
    MoveList list;
    // A known byte pattern, kept in a copy, lets the test see whether the generator wrote to the
    // list when it had no sequence to report.
    std::memset(list.data(), 0x5a, sizeof list);
    const MoveList untouched = list;
    const int count = generate_captures(board, list, c.side);
    EXPECT_EQ(board, before);
    EXPECT_EQ(has_capture(board, c.side), count > 0 ? 1 : 0);
    EXPECT_EQ(count_captures(board, c.side), count);
    // With nothing to capture the list must be left byte for byte as it was, not merely reported
    // as empty.
    if (c.expected.empty()) {
        EXPECT_EQ(std::memcmp(&list, &untouched, sizeof list), 0);
    }
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("sequence " + std::to_string(i));
        const Sequence& s = c.expected[i];
        // The fields are origin code and cell, destination code and cell, captured pieces, then
        // path. The captured list starts empty and is filled by the next line.
        PlainMove want{s.from_code, s.from, s.to_code, s.path.back(), {}, s.path};
        // Codes come from the board as it stood before the call, so the record must tell a
        // captured king from a man, as in ManTakesAKing.
        for (const int cell : s.captured) want.captured.emplace_back(before[cell], cell);
        // Origin and destination make two entries and each captured piece one more: the four men
        // of RingBackToOrigin give a length of 6.
        EXPECT_EQ(list[i].length, 2 + static_cast<int>(s.captured.size()));
        EXPECT_EQ(plain(list[i]), want);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, Captures, ::testing::ValuesIn(CAPTURE_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// A king that takes ten men of a side of eleven: the record holds it whole.
TEST(Captures, TenPiecesInOneSequence) {
    Board board = board_with({{WHITE_KING, 22}});
    for (const int cell : {10, 11, 12, 19, 20, 21, 25, 29, 30, 33, 35}) board[cell] = BLACK_MAN;
    MoveList list;
    const int count = generate_captures(board, list, WHITE);
    int longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max(longest, capture_count(list[i]));
    EXPECT_EQ(longest, 10);
    EXPECT_EQ(plain_list(list, count), reference_captures(board, WHITE));
}

// ---- Agreement with the reference on many boards ----------------------------

// Boards from random play and boards of random cells, every one of them with
// at most 12 pieces a side, so that every sequence fits the record.
std::vector<std::pair<Board, int>> sample_positions(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::vector<std::pair<Board, int>> positions;
    // Counts accepted boards only, so rejected ones are replaced and the caller gets exactly the
    // number asked for.
    while (static_cast<int>(positions.size()) < count) {
        Board board = random_board(rng, 0.55 + 0.4 * (rng() % 100) / 100.0);
        int pieces[3] = {0, 0, 0};
        // The low two bits of a piece code are its side: 5 and 9 give 1 for white, 6 and 10 give 2
        // for black, so men and kings are counted together.
        for (const int cell : PLAYABLE) pieces[board[cell] & 3]++;
        if (pieces[WHITE] > 12 || pieces[BLACK] > 12) continue;
        positions.emplace_back(board, 1 + static_cast<int>(rng() % 2));
    }
    return positions;
}

TEST(GeneratorsAgainstReference, RandomBoards) {
    for (const auto& [start, side] : sample_positions(12345, 20000)) {
        Board board = start;
        MoveList list;
        const int captures = generate_captures(board, list, side);
        ASSERT_EQ(board, start);
        const std::vector<PlainMove> want = reference_captures(start, side);
        ASSERT_EQ(plain_list(list, captures),
                  std::vector<PlainMove>(want.begin(), want.begin() + std::min<size_t>(want.size(), MAX_MOVES)));
        ASSERT_EQ(has_capture(board, side), captures > 0 ? 1 : 0);
        ASSERT_EQ(count_captures(board, side), captures);
        // The search asks the question on the sets and hands the generator
        // the men's jumps it has looked at.
        const PieceSets sets = piece_sets(board);
        // The jumps belong to one side and one state of the board. They are worked out once here
        // and shared by the three calls below, which must be given the same sets and side.
        const ManJumps jumps = man_jumps(sets, side);
        MoveList handed;
        // The side is a template argument of these functions and must be known at compile time, so
        // the run-time value picks one of two otherwise equal branches.
        if (side == WHITE) {
            ASSERT_EQ(must_capture<WHITE>(sets, jumps), captures > 0);
            ASSERT_EQ(generate_side_captures<WHITE>(sets, jumps, handed.data()), captures);
            ASSERT_EQ(count_side_captures<WHITE>(sets, jumps), captures);
        } else {
            ASSERT_EQ(must_capture<BLACK>(sets, jumps), captures > 0);
            ASSERT_EQ(generate_side_captures<BLACK>(sets, jumps, handed.data()), captures);
            ASSERT_EQ(count_side_captures<BLACK>(sets, jumps), captures);
        }
        ASSERT_EQ(plain_list(handed, captures), plain_list(list, captures));
        // The search skips the generator when this quick test says no.
        ASSERT_TRUE(captures == 0 || may_capture(piece_sets(board), side));
        // Writes over the captures in the same list, so every comparison that reads them has to
        // come before this. The quiet generator is checked even when a capture is open: it does
        // not apply the rule that captures are compulsory.
        const int quiet = generate_moves(board, list, side);
        ASSERT_EQ(plain_list(list, quiet), reference_quiet_moves(start, side));
        ASSERT_EQ(count_quiet_moves(board, side), quiet);
    }
}

// The legal moves, as everything outside the search takes them: the
// reference's captures when it has any, else its quiet moves, from the board
// and from its sets alike; and the sets after each move, which the host's
// game keeps instead of reading the board again.
TEST(LegalMoves, AreTheCapturesWhenThereAreAnyElseTheQuietMoves) {
    for (const auto& [board, side] : sample_positions(777, 20000)) {
        std::vector<PlainMove> want = reference_captures(board, side);
        if (want.empty()) want = reference_quiet_moves(board, side);
        // The generator stops at MAX_MOVES, so the reference is cut to its first entries. This
        // works because both lists are in the same order.
        if (want.size() > MAX_MOVES) want.resize(MAX_MOVES);
        const PieceSets sets = sets_of_board(board);
        MoveList list, from_sets;
        const int count = generate_legal_moves(board, list, side);
        ASSERT_EQ(plain_list(list, count), want);
        ASSERT_EQ(generate_legal_moves(sets, from_sets, side), count);
        ASSERT_EQ(plain_list(from_sets, count), want);
        ASSERT_EQ(count_legal_moves(board, side), count);
        ASSERT_EQ(count_legal_moves(sets, side), count);
        ASSERT_EQ(has_legal_move(sets, side), count > 0);
        for (int i = 0; i < count; ++i) {
            Board after = board;
            make_move(after, list[i]);
            // Has to be read between making and unmaking the move, while the board still shows the
            // position after it.
            const PieceSets read = sets_of_board(after);
            unmake_move(after, list[i]);
            // Worked out from the old sets and the move alone, then compared with the sets read
            // from the changed board.
            const PieceSets next = sets_after_move(sets, list[i]);
            ASSERT_EQ(next.white, read.white);
            ASSERT_EQ(next.black, read.black);
            ASSERT_EQ(next.kings, read.kings);
        }
    }
}

// ---- Capacity -------------------------------------------------------------------

// A list with guard entries behind it: the generator is told the capacity and
// must write nothing beyond it.
struct GuardedList {
    Move entries[MAX_MOVES + 4];
};

void fill_pattern(GuardedList& guarded) { std::memset(&guarded, 0x5a, sizeof guarded); }

// Looks at raw bytes from the given entry to the end of the whole struct, so even a write of part
// of an entry is seen.
bool untouched_from(const GuardedList& guarded, int first) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(guarded.entries + first);
    const auto* end = reinterpret_cast<const unsigned char*>(&guarded + 1);
    for (; bytes < end; ++bytes)
        if (*bytes != 0x5a) return false;
    return true;
}

struct CapacityCase {
    const char* name;
    std::vector<Piece> pieces;
    int side;
};

// No expected sequences are given: the test takes the full list, checked against the reference, as
// its measure.
const CapacityCase CAPACITY_CASES[] = {
    {"StraightOn", {{BLACK_KING, 5}, {WHITE_MAN, 10}, {WHITE_MAN, 25}}, BLACK},
    {"KingLongAndShort", {{WHITE_KING, 37}, {BLACK_MAN, 33}, {BLACK_MAN, 24}, {BLACK_MAN, 15}}, WHITE},
    {"Ring", {{BLACK_MAN, 15}, {WHITE_MAN, 19}, {WHITE_MAN, 20}, {WHITE_MAN, 28}, {WHITE_MAN, 29}}, BLACK},
    {"TenPieces",
     {{WHITE_KING, 22},
      {BLACK_MAN, 10},
      {BLACK_MAN, 11},
      {BLACK_MAN, 12},
      {BLACK_MAN, 19},
      {BLACK_MAN, 20},
      {BLACK_MAN, 21},
      {BLACK_MAN, 25},
      {BLACK_MAN, 29},
      {BLACK_MAN, 30},
      {BLACK_MAN, 33},
      {BLACK_MAN, 35}},
     WHITE},
    // Found by a search for boards with many sequences: seven kings against
    // nine pieces with 92 sequences.
    {"ManyKings",
     {{WHITE_KING, 5},
      {BLACK_MAN, 10},
      {BLACK_KING, 11},
      {BLACK_KING, 12},
      {WHITE_KING, 13},
      {WHITE_KING, 14},
      {WHITE_KING, 23},
      {BLACK_MAN, 24},
      {BLACK_KING, 25},
      {BLACK_MAN, 26},
      {WHITE_KING, 32},
      {BLACK_MAN, 33},
      {BLACK_KING, 34},
      {BLACK_KING, 35},
      {WHITE_KING, 37},
      {WHITE_KING, 40}},
     WHITE},
};

class CaptureCapacity : public ::testing::TestWithParam<CapacityCase> {};

// At every capacity the list holds the first sequences of the full list,
// nothing is written past it, and the board comes back whole, even when the
// list fills in the middle of a deep branch.
TEST_P(CaptureCapacity, StopsAtTheCapacity) {
    const CapacityCase& c = GetParam();
    Board board = board_of(c.pieces);
    const Board before = board;
    MoveList full;
    const int total = generate_captures(board, full, c.side);
    // A board without captures would leave the loop below with almost nothing to test.
    ASSERT_GT(total, 0);
    ASSERT_EQ(plain_list(full, total), reference_captures(before, c.side));
    // Runs from no room at all to one entry more than needed. A board with two sequences, such as
    // Ring, is tried at 0, 1, 2 and 3 and must return 0, 1, 2 and 2.
    for (int capacity = 0; capacity <= total + 1; ++capacity) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        GuardedList guarded;
        fill_pattern(guarded);
        const int count = generate_captures(board, guarded.entries, capacity, c.side);
        EXPECT_EQ(board, before);
        ASSERT_EQ(count, std::min(capacity, total));
        // Checked from the capacity, not from the count: entries below the capacity are the
        // generator's to use.
        EXPECT_TRUE(untouched_from(guarded, capacity));
        for (int i = 0; i < count; ++i) EXPECT_EQ(plain(guarded.entries[i]), plain(full[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, CaptureCapacity, ::testing::ValuesIn(CAPACITY_CASES),
                         [](const auto& p) { return std::string(p.param.name); });

// Made-up boards with any number of kings and men: whatever they hold, the
// lists stay within MAX_MOVES, sequences within MAX_CAPTURES, and the boards
// come back whole.
TEST(Capacity, MadeUpBoardsStayInsideTheRecords) {
    std::mt19937 rng(4242);
    for (int i = 0; i < 30000; ++i) {
        Board board = random_board(rng, (rng() % 90) / 100.0);
        const Board before = board;
        // Both sides use the same board, so the second pass relies on the first having restored
        // it.
        for (const int side : {WHITE, BLACK}) {
            GuardedList guarded;
            fill_pattern(guarded);
            const int captures = generate_captures(board, guarded.entries, MAX_MOVES, side);
            ASSERT_EQ(board, before);
            ASSERT_LE(captures, MAX_MOVES);
            ASSERT_TRUE(untouched_from(guarded, MAX_MOVES));
            // Only limits are checked here, without the reference: these boards are not held to 12
            // pieces a side as in sample_positions, so a full sequence might not fit the record.
            for (int k = 0; k < captures; ++k) ASSERT_LE(capture_count(guarded.entries[k]), MAX_CAPTURES);
            MoveList list;
            ASSERT_LE(generate_moves(board, list, side), MAX_MOVES);
        }
    }
}

}  // namespace
}  // namespace tavrin::test
