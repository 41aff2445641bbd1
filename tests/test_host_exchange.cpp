// The host's board, square numbers, move record and notation against the
// engine's records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/host_exchange.h"

namespace tavrin {
namespace {

// The host array is indexed [x][y], so index is 8*x + y, while square numbers run against the
// cells within a row. Cell 21, for example, sits at x 5, y 3, which gives index 43 and square 14,
// and its right neighbour, cell 22, is square 13.
struct MappingRow {
    int cell, x, y, index, square;
};

// Every playable cell with its host coordinates, int index and square number.
constexpr MappingRow MAPPING[] = {
    {5, 0, 0, 0, 4},    {6, 2, 0, 16, 3},   {7, 4, 0, 32, 2},   {8, 6, 0, 48, 1},   {10, 1, 1, 9, 8},
    {11, 3, 1, 25, 7},  {12, 5, 1, 41, 6},  {13, 7, 1, 57, 5},  {14, 0, 2, 2, 12},  {15, 2, 2, 18, 11},
    {16, 4, 2, 34, 10}, {17, 6, 2, 50, 9},  {19, 1, 3, 11, 16}, {20, 3, 3, 27, 15}, {21, 5, 3, 43, 14},
    {22, 7, 3, 59, 13}, {23, 0, 4, 4, 20},  {24, 2, 4, 20, 19}, {25, 4, 4, 36, 18}, {26, 6, 4, 52, 17},
    {28, 1, 5, 13, 24}, {29, 3, 5, 29, 23}, {30, 5, 5, 45, 22}, {31, 7, 5, 61, 21}, {32, 0, 6, 6, 28},
    {33, 2, 6, 22, 27}, {34, 4, 6, 38, 26}, {35, 6, 6, 54, 25}, {37, 1, 7, 15, 32}, {38, 3, 7, 31, 31},
    {39, 5, 7, 47, 30}, {40, 7, 7, 63, 29},
};

// Playable squares are those whose x + y is even: index 9 is (1,1) and counts, index 1 is (0,1)
// and doesn't. The parity is worked out here rather than through cell_to_xy, so the board checks
// don't rest on the mapping they test.
bool is_playable_index(int index) { return (index / 8 + index % 8) % 2 == 0; }

// A host board seen as the 64 ints of its memory.
struct Host {
    int squares[8][8];
    // The first subscript is x and the second y, so at(43) is squares[5][3]. Swapping them would
    // mirror the board along its diagonal without breaking the parity test.
    int& at(int index) { return squares[index / 8][index % 8]; }
};

// Two separate fill values let a test tell a square that was written from one that was left alone,
// on both kinds of element.
Host host_filled(int playable, int other) {
    Host host;
    for (int i = 0; i < 64; ++i) host.at(i) = is_playable_index(i) ? playable : other;
    return host;
}

// Run after board_to_host with the value the non-playable elements were filled with; a single
// stray write shows up with its index.
void expect_other_elements(Host& host, int value) {
    for (int i = 0; i < 64; ++i) {
        if (!is_playable_index(i)) {
            EXPECT_EQ(host.at(i), value) << "index " << i;
        }
    }
}

TEST(CellMapping, EveryPlayableCell) {
    for (const MappingRow& row : MAPPING) {
        SCOPED_TRACE(row.cell);
        const HostSquare s = cell_to_xy(row.cell);
        EXPECT_EQ(s.x, row.x);
        EXPECT_EQ(s.y, row.y);
        // Ties the table's index column to the [x][y] layout: cell 24 at (2,4) gives 8*2 + 4 = 20.
        EXPECT_EQ(8 * s.x + s.y, row.index);
        EXPECT_EQ(cell_to_square(row.cell), row.square);
        EXPECT_EQ(square_to_cell(row.square), row.cell);
        EXPECT_EQ(xy_to_cell(row.x, row.y), row.cell);
    }
}

// Both lookups answer 0 for "no cell". The lowest playable cell is 5, so 0 can't be mistaken for a
// real one.
TEST(CellMapping, NamesOutsideTheBoardGiveNoCell) {
    // The lowest int is written as a subtraction because 2147483648 is not an int literal, and the
    // list must deduce to the single type int.
    for (const int square : {0, -1, 33, 100, -2147483647 - 1, 2147483647})
        EXPECT_EQ(square_to_cell(square), 0) << square;
    // The first four pairs are on the board but have an odd x + y. The last four have an even sum
    // and lie outside 0..7, so a parity test alone would let them through; both conditions are
    // needed.
    const int off_board[][2] = {{1, 0}, {0, 1}, {7, 0}, {6, 7}, {-1, 1}, {8, 0}, {0, 8}, {2, -2}};
    for (const auto& xy : off_board) EXPECT_EQ(xy_to_cell(xy[0], xy[1]), 0) << xy[0] << "," << xy[1];
}

TEST(BoardExchange, HostIndicesReachTheirCells) {
    Host host = host_filled(0, 0);
    // Each square gets a value of its own, 105 to 140, so two swapped squares can't go unnoticed.
    // The conversion has to copy them as they are, without checking for piece codes.
    for (const MappingRow& row : MAPPING) host.at(row.index) = 100 + row.cell;
    const Board board = board_from_host(host.squares);
    for (const MappingRow& row : MAPPING) EXPECT_EQ(board[row.cell], 100 + row.cell);

    // Playable squares start at -3, which the board doesn't contain, so one that board_to_host
    // skipped would still show it.
    Host back = host_filled(-3, 77);
    board_to_host(board, back.squares);
    for (const MappingRow& row : MAPPING) EXPECT_EQ(back.at(row.index), 100 + row.cell);
    expect_other_elements(back, 77);
}

TEST(BoardExchange, FromHostFillsEmptyAndOffBoardCells) {
    // The host's non-playable elements hold junk, which must not be read.
    Host host = host_filled(0, 123);
    // The two far corners, (0,0) and (7,7), are cells 5 and 40, the first and last playable cells.
    host.squares[0][0] = BLACK_MAN;
    host.squares[7][7] = WHITE_KING;
    const Board board = board_from_host(host.squares);
    // The walk covers every cell, including 9, 18, 27 and 36, which lie between the rows and have
    // no host square. Those must come out as OFF_BOARD, not EMPTY.
    for (int cell = 0; cell < BOARD_CELLS; ++cell) {
        SCOPED_TRACE(cell);
        if (cell == 5) EXPECT_EQ(board[cell], BLACK_MAN);
        else if (cell == 40) EXPECT_EQ(board[cell], WHITE_KING);
        else if (is_playable_cell(cell)) EXPECT_EQ(board[cell], EMPTY);
        else EXPECT_EQ(board[cell], OFF_BOARD);
    }
}

TEST(BoardExchange, ToHostWritesEveryPlayableSquareAndNothingElse) {
    Board board = empty_board();
    board[10] = BLACK_MAN;
    board[22] = BLACK_KING;
    board[31] = WHITE_MAN;
    board[37] = WHITE_KING;
    // With 55 on the playable squares, an empty cell must be actively written as 0; skipping it
    // would leave an old piece on the host's board.
    Host host = host_filled(55, -9);
    board_to_host(board, host.squares);
    for (const MappingRow& row : MAPPING) {
        const int expected = row.cell == 10   ? BLACK_MAN
                             : row.cell == 22 ? BLACK_KING
                             : row.cell == 31 ? WHITE_MAN
                             : row.cell == 37 ? WHITE_KING
                                              : 0;
        EXPECT_EQ(host.at(row.index), expected) << "cell " << row.cell;
    }
    expect_other_elements(host, -9);
    // The way back must read each 0 as EMPTY and ignore the -9 elements, or the boards would
    // differ.
    EXPECT_EQ(board_from_host(host.squares), board);
}

TEST(HostPosition, ValidityCheck) {
    const int start_black[] = {5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17};
    const int start_white[] = {28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40};
    // The int& return type has to be spelled out: a deduced one would be plain int, and the
    // assignments through this helper could not reach the host board.
    const auto at_cell = [](Host& host, int cell) -> int& {
        return host.squares[cell_to_xy(cell).x][cell_to_xy(cell).y];
    };
    // Twelve pieces a side, with rows y 3 and y 4 empty. Cells 23 and 26, used below for an extra
    // piece, are therefore free.
    const auto start = [&](int white_code, int black_code) {
        Host host = host_filled(0, 0);
        for (const int cell : start_black) at_cell(host, cell) = black_code;
        for (const int cell : start_white) at_cell(host, cell) = white_code;
        return host;
    };

    Host host = start(WHITE_MAN, BLACK_MAN);
    EXPECT_TRUE(host_position_is_valid(host.squares, WHITE));
    EXPECT_TRUE(host_position_is_valid(host.squares, BLACK));
    for (const int side : {0, 3, -1, 4, 5, 6})
        EXPECT_FALSE(host_position_is_valid(host.squares, side)) << "side " << side;
    // A null board must be refused before any element is read.
    EXPECT_FALSE(host_position_is_valid(nullptr, WHITE));

    Host kings = start(WHITE_KING, BLACK_KING);
    EXPECT_TRUE(host_position_is_valid(kings.squares, BLACK));

    Host junk = host_filled(0, -77);  // non-playable elements are not the engine's
    // Black has no piece at all here and the position still passes: twelve a side is an upper
    // limit, and an empty side is not an error.
    at_cell(junk, 20) = WHITE_MAN;
    EXPECT_TRUE(host_position_is_valid(junk.squares, WHITE));

    // One bad value spoils an otherwise valid position. 1 << 30 has its low 16 bits clear, so a
    // check on a narrowed value would take it for an empty square.
    for (const int value : {1, 2, 3, 4, 7, 8, 11, 12, 16, 32, -1, -6, 1 << 30}) {
        Host bad = start(WHITE_MAN, BLACK_MAN);
        at_cell(bad, 23) = value;
        EXPECT_FALSE(host_position_is_valid(bad.squares, WHITE)) << "value " << value;
    }
    // Twelve men and one king make thirteen: kings and men count towards the same limit. The added
    // code is valid in itself, so only the count can cause the refusal.
    Host thirteen_white = start(WHITE_MAN, BLACK_MAN);
    at_cell(thirteen_white, 23) = WHITE_KING;
    EXPECT_FALSE(host_position_is_valid(thirteen_white.squares, WHITE));
    Host thirteen_black = start(WHITE_MAN, BLACK_MAN);
    at_cell(thirteen_black, 26) = BLACK_MAN;
    EXPECT_FALSE(host_position_is_valid(thirteen_black.squares, BLACK));
}

// ---- Move record ------------------------------------------------------------

struct Step {
    int code, cell;  // the captured piece
    int landing;     // the mover's cell after taking it
};

// Builds a record without checking that the move is legal. length counts the two ends plus one per
// capture, so a quiet move has 2 and a double capture 4. The caller keeps steps within
// MAX_CAPTURES; unused entries stay zero.
Move make_record(int from_code, int from_cell, int to_code, int to_cell, const std::vector<Step>& steps = {}) {
    Move move{};
    move.length = static_cast<int16_t>(2 + steps.size());
    move.from = pack(from_code, from_cell);
    move.to = pack(to_code, to_cell);
    for (size_t k = 0; k < steps.size(); ++k) {
        move.captured[k] = pack(steps[k].code, steps[k].cell);
        move.path[k] = static_cast<int16_t>(steps[k].landing);
    }
    return move;
}

void expect_pair(const int32_t pair[2], int x, int y, const char* what) {
    EXPECT_EQ(pair[0], x) << what;
    EXPECT_EQ(pair[1], y) << what;
}

class MoveRecord : public ::testing::Test {
protected:
    // A recognisable pattern shows which bytes a fill leaves alone.
    void SetUp() override { std::memset(&host_move_buffer, 0x5A, sizeof host_move_buffer); }
    // The record is a global that outlives the test, so it is reset to keep the pattern from
    // reaching later tests.
    void TearDown() override { host_move_buffer = HostMove{}; }
    // Four 0x5A bytes read as one int32_t, the value an untouched field shows.
    static constexpr int32_t PATTERN = 0x5A5A5A5A;
};

TEST_F(MoveRecord, QuietMove) {
    move_to_host(make_record(BLACK_MAN, 10, BLACK_MAN, 15));
    const HostMove& r = host_move_buffer;
    EXPECT_EQ(r.capture_count, 0);
    EXPECT_EQ(r.piece_after, BLACK_MAN);
    EXPECT_EQ(r.piece_before, BLACK_MAN);
    expect_pair(r.from_square, 1, 1, "from");
    expect_pair(r.to_square, 2, 2, "to");
    // Even without a capture, landing 1 repeats the to square.
    expect_pair(r.landing_squares[1], 2, 2, "landing 1");
    expect_pair(r.landing_squares[0], PATTERN, PATTERN, "landing 0");
    expect_pair(r.landing_squares[2], PATTERN, PATTERN, "landing 2");
    expect_pair(r.captured_squares[0], PATTERN, PATTERN, "captured square 0");
    EXPECT_EQ(r.captured_pieces[0], PATTERN);
}

TEST_F(MoveRecord, QuietPromotion) {
    move_to_host(make_record(WHITE_MAN, 10, WHITE_KING, 5));
    EXPECT_EQ(host_move_buffer.piece_before, WHITE_MAN);
    EXPECT_EQ(host_move_buffer.piece_after, WHITE_KING);
    expect_pair(host_move_buffer.to_square, 0, 0, "to");
    expect_pair(host_move_buffer.landing_squares[1], 0, 0, "landing 1");
}

// Captures are stored from entry 0 but landings from entry 1, so capture k goes with landing k +
// 1.
TEST_F(MoveRecord, SingleCapture) {
    move_to_host(make_record(BLACK_MAN, 21, BLACK_MAN, 29, {{WHITE_KING, 25, 29}}));
    const HostMove& r = host_move_buffer;
    EXPECT_EQ(r.capture_count, 1);
    expect_pair(r.from_square, 5, 3, "from");
    expect_pair(r.to_square, 3, 5, "to");
    expect_pair(r.captured_squares[0], 4, 4, "captured square 0");
    EXPECT_EQ(r.captured_pieces[0], WHITE_KING);
    expect_pair(r.landing_squares[1], 3, 5, "landing 1");
    expect_pair(r.landing_squares[0], PATTERN, PATTERN, "landing 0");
    expect_pair(r.captured_squares[1], PATTERN, PATTERN, "captured square 1");
    EXPECT_EQ(r.captured_pieces[1], PATTERN);
}

TEST_F(MoveRecord, DoubleCaptureWithPromotion) {
    move_to_host(make_record(BLACK_MAN, 21, BLACK_KING, 39, {{WHITE_MAN, 25, 29}, {WHITE_KING, 34, 39}}));
    const HostMove& r = host_move_buffer;
    EXPECT_EQ(r.capture_count, 2);
    EXPECT_EQ(r.piece_before, BLACK_MAN);
    EXPECT_EQ(r.piece_after, BLACK_KING);
    expect_pair(r.captured_squares[0], 4, 4, "captured square 0");
    expect_pair(r.captured_squares[1], 4, 6, "captured square 1");
    EXPECT_EQ(r.captured_pieces[0], WHITE_MAN);
    EXPECT_EQ(r.captured_pieces[1], WHITE_KING);
    expect_pair(r.landing_squares[1], 3, 5, "landing 1");
    // The last landing and the to square agree: 21 takes 25 and lands on 29, then takes 34 and
    // lands on 39, which is (5,7).
    expect_pair(r.landing_squares[2], 5, 7, "landing 2");
    expect_pair(r.to_square, 5, 7, "to");
    expect_pair(r.landing_squares[3], PATTERN, PATTERN, "landing 3");
}

TEST_F(MoveRecord, LaterShorterMoveLeavesEarlierEntries) {
    move_to_host(
        make_record(WHITE_KING, 37, WHITE_KING, 11, {{BLACK_MAN, 33, 29}, {BLACK_KING, 24, 19}, {BLACK_MAN, 15, 11}}));
    // The record isn't refilled between the two calls. The quiet move overwrites landing 1 with
    // (6,4), while landings 2 and 3 keep the capture's (1,3) and (3,1).
    move_to_host(make_record(WHITE_MAN, 31, WHITE_MAN, 26));
    const HostMove& r = host_move_buffer;
    EXPECT_EQ(r.capture_count, 0);
    EXPECT_EQ(r.piece_before, WHITE_MAN);
    expect_pair(r.from_square, 7, 5, "from");
    expect_pair(r.to_square, 6, 4, "to");
    expect_pair(r.landing_squares[1], 6, 4, "landing 1");
    // What the capture wrote stays; only capture_count says it is not this move's.
    expect_pair(r.captured_squares[0], 2, 6, "captured square 0");
    expect_pair(r.captured_squares[1], 2, 4, "captured square 1");
    expect_pair(r.captured_squares[2], 2, 2, "captured square 2");
    EXPECT_EQ(r.captured_pieces[0], BLACK_MAN);
    EXPECT_EQ(r.captured_pieces[1], BLACK_KING);
    EXPECT_EQ(r.captured_pieces[2], BLACK_MAN);
    expect_pair(r.landing_squares[2], 1, 3, "landing 2");
    expect_pair(r.landing_squares[3], 3, 1, "landing 3");
    expect_pair(r.landing_squares[0], PATTERN, PATTERN, "landing 0");
}

TEST_F(MoveRecord, LongestCaptureStaysInsideTheRecord) {
    // Twelve pieces: the record has room for twelve captured pieces but only
    // eleven landings (entry 0 is never used); the last landing is the to square.
    std::vector<Step> steps;
    // Not a playable capture, just distinct data: captured pieces use PLAYABLE entries 0 to 11 and
    // landings entries 31 down to 20, so the two lists never share a cell.
    for (int k = 0; k < MAX_CAPTURES; ++k) steps.push_back({BLACK_MAN, PLAYABLE[k], PLAYABLE[31 - k]});
    const HostMove before = host_move_buffer;
    move_to_host(make_record(WHITE_KING, 40, WHITE_KING, PLAYABLE[31 - (MAX_CAPTURES - 1)], steps));
    const HostMove& r = host_move_buffer;
    EXPECT_EQ(r.capture_count, MAX_CAPTURES);
    for (int k = 0; k < HOST_CAPTURE_ENTRIES; ++k) {
        const HostSquare s = cell_to_xy(PLAYABLE[k]);
        expect_pair(r.captured_squares[k], s.x, s.y, "captured square");
        EXPECT_EQ(r.captured_pieces[k], BLACK_MAN);
    }
    // Landings 1 to 11 hold PLAYABLE[31] down to PLAYABLE[21]. The twelfth, PLAYABLE[20], would
    // need entry 12, outside the array, so it is passed on only as the to square.
    for (int k = 1; k < HOST_LANDING_ENTRIES; ++k) {
        const HostSquare s = cell_to_xy(PLAYABLE[31 - (k - 1)]);
        expect_pair(r.landing_squares[k], s.x, s.y, "landing");
    }
    expect_pair(r.landing_squares[0], before.landing_squares[0][0], before.landing_squares[0][1], "landing 0");
}

// ---- Notation ----------------------------------------------------------------

TEST(MoveNotation, NumbersRightAlignedWithSeparatorByLength) {
    // Each number takes two columns, giving five characters in all. The separator depends on the
    // record's length, not on the squares: 2 gives '-', more gives 'x', which is what keeps the
    // ring 11x11 a capture.
    const struct {
        Move move;
        const char* text;
    } cases[] = {
        {make_record(BLACK_MAN, 10, BLACK_MAN, 15), " 8-11"},
        {make_record(BLACK_MAN, 17, BLACK_MAN, 22), " 9-13"},
        {make_record(WHITE_MAN, 14, WHITE_MAN, 10), "12- 8"},
        {make_record(WHITE_MAN, 10, WHITE_KING, 5), " 8- 4"},
        {make_record(WHITE_KING, 8, WHITE_KING, 40), " 1-29"},
        {make_record(WHITE_MAN, 30, WHITE_MAN, 20, {{BLACK_MAN, 25, 20}}), "22x15"},
        {make_record(BLACK_MAN, 21, BLACK_KING, 39, {{WHITE_MAN, 25, 29}, {WHITE_MAN, 34, 39}}), "14x30"},
        // A ring back to the origin still reads as a capture.
        {make_record(BLACK_MAN, 15, BLACK_MAN, 15,
                     {{WHITE_MAN, 19, 23}, {WHITE_MAN, 28, 33}, {WHITE_MAN, 29, 25}, {WHITE_MAN, 20, 15}}),
         "11x11"},
    };
    // Five characters and a NUL fill text[0] to text[5]; the '#' in the last two bytes shows that
    // nothing is written beyond them.
    for (const auto& c : cases) {
        char text[8];
        std::memset(text, '#', sizeof text);
        move_notation(c.move, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(text[6], '#');
        EXPECT_EQ(text[7], '#');
    }
}

}  // namespace
}  // namespace tavrin
