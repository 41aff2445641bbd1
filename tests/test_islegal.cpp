// Move validation through the library's islegal export.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "host/position_text.h"

namespace tavrin {
namespace {

constexpr int OTHER_ELEMENT = -42;  // the host's non-playable squares: never read
// Fills the host's record before a call. Because the byte is not zero, a record left alone can be
// told from one that received the all-zero buffer.
constexpr unsigned char JUNK = 0x33;

// One board as the host holds it, indexed [x][y]. The side travels with it only for the tests'
// convenience, since islegal takes it as a separate argument.
struct HostPosition {
    int board[8][8];
    int side;
};

// Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. A bad
// text is therefore reported and the test runs on with whatever position the parser left.
HostPosition host_position(const char* fen) {
    host::Position position{};
    std::string error;
    EXPECT_TRUE(host::parse_fen(fen, position, error)) << fen << ": " << error;
    HostPosition host{};
    // The fill has to come before board_to_host, since afterwards it would wipe out the pieces.
    for (auto& column : host.board)
        for (int& element : column) element = OTHER_ELEMENT;
    board_to_host(position.board, host.board);
    host.side = position.side;
    return host;
}

// Compares all the bytes, so entries past capture_count count as well. The tests on stale and
// untouched records rely on that.
bool same_record(const HostMove& a, const HostMove& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// memset covers the whole record, so two junk records are equal byte for byte and same_record can
// tell whether a call wrote to one.
HostMove junk_record() {
    HostMove record;
    std::memset(&record, JUNK, sizeof record);
    return record;
}

// One call as the host makes it, with what it saw changed.
struct Call {
    int result;
    HostMove record;      // the host's record after the call
    bool record_written;  // the host's record differs from the junk it held
    bool buffer_changed;  // the engine's record buffer changed
};

// Makes one call and checks what must hold whatever the result: the board is unchanged, and a
// record that was written equals the engine's buffer. Whether the record should have been written
// depends on the case, so that is left to the caller.
Call check(HostPosition& host, int side, int from, int to) {
    int before[8][8];
    std::memcpy(before, host.board, sizeof before);
    const HostMove buffer_before = host_move_buffer;
    Call call{};
    call.record = junk_record();
    call.result = islegal(host.board, side, from, to, &call.record);
    EXPECT_EQ(std::memcmp(before, host.board, sizeof before), 0) << "board changed by " << from << "-" << to;
    call.record_written = !same_record(call.record, junk_record());
    // Stays false when an accepted call writes the very move the buffer already held, so it proves
    // a refusal left no trace but does not prove an acceptance.
    call.buffer_changed = !same_record(host_move_buffer, buffer_before);
    if (call.record_written) {
        EXPECT_TRUE(same_record(call.record, host_move_buffer)) << "the record is not the buffer";
    }
    return call;
}

// Asks for the side to move in the position text. The longer form is for asking about the other
// side or an invalid one.
Call check(HostPosition& host, int from, int to) { return check(host, host.side, from, to); }

// Pairs are x then y. For square n, y is (n-1)/4, and x is 7 - 2*((n-1)%4), less 1 when y is even.
// Square 22 gives y = 21/4 = 5 and x = 7 - 2 = 5; square 18 gives y = 4 and x = 7 - 2 - 1 = 4.
void expect_pair(const int32_t pair[2], int x, int y, const char* what) {
    EXPECT_EQ(pair[0], x) << what;
    EXPECT_EQ(pair[1], y) << what;
}

// The record buffer is process-wide; every test starts from the all-zero
// buffer of a freshly loaded library.
class IsLegal : public ::testing::Test {
protected:
    // Tests that expect zeros in entries no move has written, such as landing 0 or an unused third
    // capture, hold only because of this reset.
    void SetUp() override { host_move_buffer = HostMove{}; }
    void TearDown() override { host_move_buffer = HostMove{}; }
};

using Pairs = std::set<std::pair<int, int>>;

// Every pair of square numbers, and some far outside 1..32, that islegal accepts.
Pairs accepted_pairs(HostPosition& host, int side) {
    Pairs accepted;
    // The range takes in 0 and 33, just outside the board, so an off-by-one in the bounds shows up
    // as an extra pair. The calls share the buffer, which ends up holding the last accepted move
    // of the scan.
    for (int from = -1; from <= 34; ++from)
        for (int to = -1; to <= 34; ++to)
            if (check(host, side, from, to).result == 1) accepted.insert({from, to});
    return accepted;
}

// Comparing whole sets catches a missing move as well as an extra one. The side argument alone
// decides whose moves count, as the board carries no side to move.
TEST_F(IsLegal, StartPositionAcceptsExactlyTheQuietMovesOfTheSide) {
    HostPosition host = host_position(host::START_FEN);
    EXPECT_EQ(accepted_pairs(host, WHITE),
              (Pairs{{21, 17}, {22, 17}, {22, 18}, {23, 18}, {23, 19}, {24, 19}, {24, 20}}));
    // Black's moves, asked for although White is to move in this position.
    EXPECT_EQ(accepted_pairs(host, BLACK), (Pairs{{9, 13}, {9, 14}, {10, 14}, {10, 15}, {11, 15}, {11, 16}, {12, 16}}));
}

// A quiet move fills landing 1 like a single jump would, with the same square as to_square.
// Landing 0 is not used and keeps the zeros from SetUp.
TEST_F(IsLegal, AcceptedQuietMoveFillsTheRecord) {
    HostPosition host = host_position(host::START_FEN);
    const Call call = check(host, 22, 18);
    ASSERT_EQ(call.result, 1);
    const HostMove& r = call.record;
    EXPECT_EQ(r.capture_count, 0);
    EXPECT_EQ(r.piece_before, WHITE_MAN);
    EXPECT_EQ(r.piece_after, WHITE_MAN);
    expect_pair(r.from_square, 5, 5, "from");
    expect_pair(r.to_square, 4, 4, "to");
    expect_pair(r.landing_squares[1], 4, 4, "landing 1");
    expect_pair(r.landing_squares[0], 0, 0, "landing 0");
}

TEST_F(IsLegal, MoveOfTheOtherColourIsRefused) {
    HostPosition host = host_position(host::START_FEN);
    EXPECT_EQ(check(host, WHITE, 9, 13).result, 0);
    EXPECT_EQ(check(host, BLACK, 22, 18).result, 0);
    // The same pair is accepted for its own colour, so the refusal above comes from the side and
    // not from the squares.
    EXPECT_EQ(check(host, BLACK, 9, 13).result, 1);
}

// The man on 14 can jump 18 and land on 23, which rules out quiet moves for the whole side,
// including the man on 4 that has nothing to take.
TEST_F(IsLegal, CaptureIsCompulsory) {
    HostPosition host = host_position("B:W18:B4,14");
    EXPECT_EQ(check(host, 4, 8).result, 0);    // a quiet move while a capture is on
    EXPECT_EQ(check(host, 14, 17).result, 0);  // also quiet, by the capturing man
    const Call capture = check(host, 14, 23);
    ASSERT_EQ(capture.result, 1);
    const HostMove& r = capture.record;
    EXPECT_EQ(r.capture_count, 1);
    EXPECT_EQ(r.piece_before, BLACK_MAN);
    EXPECT_EQ(r.piece_after, BLACK_MAN);
    expect_pair(r.from_square, 5, 3, "from");
    expect_pair(r.to_square, 3, 5, "to");
    expect_pair(r.captured_squares[0], 4, 4, "captured square 0");
    EXPECT_EQ(r.captured_pieces[0], WHITE_MAN);
    expect_pair(r.landing_squares[1], 3, 5, "landing 1");

    // The control case: with the white man on 30 out of reach, the same 4-8 is accepted, so only
    // the pending capture refused it before.
    HostPosition quiet = host_position("B:W30:B4,14");  // nothing to take
    EXPECT_EQ(check(quiet, 4, 8).result, 1);
}

// The man goes 14x23x30 over 18 and 26. Stopping on 23 is refused because a capture must be played
// to its end, and the pair names only start and finish. Captures are stored from index 0 but
// landings from index 1, so jump k uses captured[k-1] and landing[k].
TEST_F(IsLegal, MultipleCaptureIsNamedByItsEndsOnly) {
    HostPosition host = host_position("B:W18,26:B14");
    EXPECT_EQ(check(host, 14, 23).result, 0);  // where the first jump lands
    const Call call = check(host, 14, 30);
    ASSERT_EQ(call.result, 1);
    const HostMove& r = call.record;
    EXPECT_EQ(r.capture_count, 2);
    EXPECT_EQ(r.piece_before, BLACK_MAN);
    EXPECT_EQ(r.piece_after, BLACK_KING);  // crowned on the last jump
    expect_pair(r.captured_squares[0], 4, 4, "captured square 0");
    expect_pair(r.captured_squares[1], 4, 6, "captured square 1");
    EXPECT_EQ(r.captured_pieces[0], WHITE_MAN);
    EXPECT_EQ(r.captured_pieces[1], WHITE_MAN);
    expect_pair(r.landing_squares[1], 3, 5, "landing 1");
    expect_pair(r.landing_squares[2], 5, 7, "landing 2");
    expect_pair(r.to_square, 5, 7, "to");
}

// Both routes are legal although one takes three and the other two: a capture has to be finished,
// but it need not be the longest. The squares where the king turns, 23, 16 and 18, are therefore
// missing from the accepted set.
TEST_F(IsLegal, KingCapturesOfDifferentLengthsEachByTheirEnds) {
    // A white king on 32 takes 27, 19 and 11, ending on 7 or 2, or takes 27
    // and 11 by way of 18, ending on 8 or 4.
    HostPosition host = host_position("W:WK32:B11,19,27");
    EXPECT_EQ(accepted_pairs(host, WHITE), (Pairs{{32, 2}, {32, 4}, {32, 7}, {32, 8}}));

    const Call three = check(host, 32, 7);
    ASSERT_EQ(three.result, 1);
    EXPECT_EQ(three.record.capture_count, 3);
    expect_pair(three.record.captured_squares[0], 2, 6, "captured square 0");
    expect_pair(three.record.captured_squares[1], 2, 4, "captured square 1");
    expect_pair(three.record.captured_squares[2], 2, 2, "captured square 2");
    expect_pair(three.record.landing_squares[1], 3, 5, "landing 1");
    expect_pair(three.record.landing_squares[2], 1, 3, "landing 2");
    expect_pair(three.record.landing_squares[3], 3, 1, "landing 3");

    // This call must follow the three-piece capture, because the last two checks look for what
    // that one left in the buffer. Readers of a record must stop at capture_count.
    const Call two = check(host, 32, 8);
    ASSERT_EQ(two.result, 1);
    EXPECT_EQ(two.record.capture_count, 2);
    EXPECT_EQ(two.record.piece_before, WHITE_KING);
    EXPECT_EQ(two.record.piece_after, WHITE_KING);
    expect_pair(two.record.captured_squares[0], 2, 6, "captured square 0");
    expect_pair(two.record.captured_squares[1], 2, 2, "captured square 1");
    expect_pair(two.record.landing_squares[1], 4, 4, "landing 1");
    expect_pair(two.record.landing_squares[2], 1, 1, "landing 2");
    // The longer capture wrote a third entry before; it stays in the record.
    expect_pair(two.record.captured_squares[2], 2, 2, "stale captured square 2");
    expect_pair(two.record.landing_squares[3], 3, 1, "stale landing 3");
}

// Both routes run from 20 to 13, so the pair cannot tell them apart. The route over 24 lands on 31
// and then takes 17; it is reported though the other takes three, so length does not decide.
TEST_F(IsLegal, OfTwoCapturesWithTheSameEndsTheFirstGeneratedIsReported) {
    // The black king on 20 reaches 13 over 24 and 17, or over 16, 15 and 17.
    HostPosition host = host_position("B:W15,16,17,24:BK20");
    const Call call = check(host, 20, 13);
    ASSERT_EQ(call.result, 1);
    const HostMove& r = call.record;
    EXPECT_EQ(r.capture_count, 2);
    expect_pair(r.captured_squares[0], 1, 5, "captured square 0");
    expect_pair(r.captured_squares[1], 6, 4, "captured square 1");
    expect_pair(r.landing_squares[1], 3, 7, "landing 1");
    expect_pair(r.landing_squares[2], 7, 3, "landing 2");
    // Zero only because this is the first accepted call since SetUp; after a longer capture the
    // old entry would still be here.
    expect_pair(r.captured_squares[2], 0, 0, "captured square 2 never written");
    EXPECT_EQ(r.captured_pieces[2], 0);
}

// The man's own square counts as empty while it jumps, so it can land there again and from equals
// to. The ring can be run either way with the same ends; the one reported starts over 16 and ends
// over 15.
TEST_F(IsLegal, RingCaptureBackToItsOriginIsReportedInTheFirstDirection) {
    HostPosition host = host_position("B:W15,16,23,24:B11");
    const Call call = check(host, 11, 11);
    ASSERT_EQ(call.result, 1);
    const HostMove& r = call.record;
    EXPECT_EQ(r.capture_count, 4);
    const int captured[4][2] = {{1, 3}, {1, 5}, {3, 5}, {3, 3}};
    const int landings[4][2] = {{0, 4}, {2, 6}, {4, 4}, {2, 2}};
    for (int k = 0; k < 4; ++k) {
        expect_pair(r.captured_squares[k], captured[k][0], captured[k][1], "captured square");
        expect_pair(r.landing_squares[k + 1], landings[k][0], landings[k][1], "landing");
    }
    expect_pair(r.from_square, 2, 2, "from");
    expect_pair(r.to_square, 2, 2, "to");
}

// Two landings after the first jump times three after the second make six paths but only three
// pairs. For 4-22 the record shows the stop on 11, the nearer one.
TEST_F(IsLegal, KingLandingChoiceReportsTheNearestFirstPath) {
    // The black king on 4 takes 8 and then 18; it may land on 11 or 15 in
    // between, and both lead to 22.
    HostPosition host = host_position("B:W8,18:BK4");
    EXPECT_EQ(accepted_pairs(host, BLACK), (Pairs{{4, 22}, {4, 25}, {4, 29}}));
    const Call call = check(host, 4, 22);
    ASSERT_EQ(call.result, 1);
    expect_pair(call.record.landing_squares[1], 2, 2, "landing 1");
    expect_pair(call.record.landing_squares[2], 5, 5, "landing 2");
}

// When the side has a legal move, a refusal still copies the buffer out. The host must go by the
// result, since the record then describes an earlier move.
TEST_F(IsLegal, RefusedPairCopiesTheLastAcceptedMove) {
    HostPosition host = host_position("W:WK32:B11,19,27");
    const Call accepted = check(host, 32, 7);
    ASSERT_EQ(accepted.result, 1);
    ASSERT_EQ(accepted.record.capture_count, 3);

    HostPosition start = host_position(host::START_FEN);
    // The list mixes the squares where the king turns, the accepted pair's start as a destination,
    // numbers just off the board and the extremes of int, which must not upset any arithmetic on
    // them.
    const std::vector<std::pair<int, int>> refused = {{32, 23},     {32, 18},      {7, 32},           {0, 7},
                                                      {32, 0},      {33, 7},       {32, 39},          {-1, 7},
                                                      {INT_MIN, 7}, {32, INT_MAX}, {INT_MAX, INT_MIN}};
    for (const auto& [from, to] : refused) {
        SCOPED_TRACE(std::to_string(from) + "-" + std::to_string(to));
        const Call call = check(host, from, to);
        EXPECT_EQ(call.result, 0);
        EXPECT_FALSE(call.buffer_changed);
        EXPECT_TRUE(same_record(call.record, accepted.record));
    }
    // Another position, same record: it belongs to no game.
    const Call elsewhere = check(start, 22, 22);
    EXPECT_EQ(elsewhere.result, 0);
    EXPECT_TRUE(same_record(elsewhere.record, accepted.record));
}

// The junk is overwritten with zeros here, so a refused call does write to the record even when
// the buffer has held no move yet.
TEST_F(IsLegal, RefusedPairBeforeAnyAcceptedMoveCopiesTheEmptyRecord) {
    HostPosition host = host_position(host::START_FEN);
    const Call call = check(host, 22, 23);
    EXPECT_EQ(call.result, 0);
    EXPECT_TRUE(same_record(call.record, HostMove{}));
}

// Unlike a refused pair for a side that can move, a side with no moves at all gets no copy of the
// buffer. The last check shows that the board itself is valid: White's man on 32 takes 27 and
// lands on 23.
TEST_F(IsLegal, SideWithoutMovesLeavesTheRecordAlone) {
    // The black man on 27 is walled in by white men on its promotion row.
    HostPosition host = host_position("B:W31,32:B27");
    const std::vector<std::pair<int, int>> pairs = {{27, 31}, {27, 32}, {27, 23}, {0, 0}};
    for (const auto& [from, to] : pairs) {
        const Call call = check(host, from, to);
        EXPECT_EQ(call.result, 0);
        EXPECT_FALSE(call.record_written);
        EXPECT_FALSE(call.buffer_changed);
    }
    EXPECT_EQ(check(host, WHITE, 32, 23).result, 1);  // White has a capture
}

TEST_F(IsLegal, InvalidCallsAreRefusedAndTouchNothing) {
    // 22-18 is legal for White in every board below that is valid.
    HostPosition start = host_position(host::START_FEN);
    for (const int side : {0, 3, -1, 4, 6, INT_MIN}) {
        const Call call = check(start, side, 22, 18);
        EXPECT_EQ(call.result, 0) << "side " << side;
        EXPECT_FALSE(call.record_written) << "side " << side;
        EXPECT_FALSE(call.buffer_changed) << "side " << side;
    }
    // Square 16 is empty at the start, so the odd value replaces no piece and 22-18 would
    // otherwise be legal.
    const int x = cell_to_xy(square_to_cell(16)).x, y = cell_to_xy(square_to_cell(16)).y;
    for (const int value : {7, 16, -1, 1, 2, 4, 8, 12, 1 << 29}) {
        HostPosition bad = start;
        bad.board[x][y] = value;
        const Call call = check(bad, 22, 18);
        EXPECT_EQ(call.result, 0) << "value " << value;
        EXPECT_FALSE(call.record_written) << "value " << value;
        EXPECT_FALSE(call.buffer_changed) << "value " << value;
    }
    // Thirteen white men, each a valid piece, and 22-18 still open: only the number of men is
    // wrong.
    HostPosition thirteen = host_position("W:W16,21-32:B1-12");
    const Call crowded = check(thirteen, 22, 18);
    EXPECT_EQ(crowded.result, 0);
    EXPECT_FALSE(crowded.record_written);
    EXPECT_FALSE(crowded.buffer_changed);

    HostMove record = junk_record();
    EXPECT_EQ(islegal(nullptr, WHITE, 22, 18, &record), 0);
    EXPECT_TRUE(same_record(record, junk_record()));
    EXPECT_EQ(islegal(start.board, WHITE, 22, 18, nullptr), 0);
    // The null-record call named a legal move, yet the buffer is still empty. This has to be
    // checked before the accepted call below, which fills it.
    EXPECT_TRUE(same_record(host_move_buffer, HostMove{}));

    // The same calls with the valid board and side are accepted.
    EXPECT_EQ(check(start, WHITE, 22, 18).result, 1);
}

}  // namespace
}  // namespace tavrin
