/*
 * Translates between the host's 8 by 8 board, indexed by x and then y, and the engine's boards and
 * moves, indexed by cell number. Positions are validated first and then converted, and a move is
 * written field by field into a record whose byte layout is fixed by the static asserts. Both
 * directions rest on one cell numbering, held as a table for cell to coordinates and as a formula
 * for the reverse.
 */
#include "engine/host_exchange.h"

#include <cstddef>

namespace tavrin {

static_assert(sizeof(HostMove) == HOST_RECORD_BYTES);
static_assert(offsetof(HostMove, capture_count) == 0);
static_assert(offsetof(HostMove, piece_after) == 4);
static_assert(offsetof(HostMove, piece_before) == 8);
static_assert(offsetof(HostMove, from_square) == 12);
static_assert(offsetof(HostMove, to_square) == 20);
// Twelve pairs of 4-byte integers take 96 bytes: 28 + 96 = 124 and 124 + 96 = 220, then twelve
// piece codes of 48 bytes end the record at 268.
static_assert(offsetof(HostMove, landing_squares) == 28);
static_assert(offsetof(HostMove, captured_squares) == 124);
static_assert(offsetof(HostMove, captured_pieces) == 220);

HostMove host_move_buffer{};

namespace {

// Host coordinates of each cell, by cell number; non-playable cells map to
// (-1, -1) and are never looked up.
struct CellTables {
    HostSquare xy[BOARD_CELLS];
};

// Must number cells as xy_to_cell does. Rows start at cells 5, 10, 14, 19 and so on: the (y + 1) /
// 2 term skips one number after every second row, which keeps diagonal steps at 4 and 5 throughout
// the board.
constexpr CellTables make_cell_tables() {
    CellTables t{};
    for (auto& s : t.xy) s = {-1, -1};
    for (int y = 0; y < 8; ++y)
        for (int x = y % 2; x < 8; x += 2) t.xy[5 + 4 * y + (y + 1) / 2 + x / 2] = {x, y};
    return t;
}

constexpr CellTables CELL_TABLES = make_cell_tables();

bool is_piece_value(int value) {
    return value == 0 || value == WHITE_MAN || value == BLACK_MAN || value == WHITE_KING || value == BLACK_KING;
}

void set_pair(int32_t pair[2], HostSquare square) {
    pair[0] = square.x;
    pair[1] = square.y;
}

}  // namespace

HostSquare cell_to_xy(int cell) { return CELL_TABLES.xy[cell]; }

int xy_to_cell(int x, int y) {
    if (x < 0 || x > 7 || y < 0 || y > 7 || (x + y) % 2 != 0) return 0;
    // For x = 3, y = 5 this gives 5 + 20 + 3 + 1 = 29. The lowest cell is 5, so 0 is free to mean
    // no cell.
    return 5 + 4 * y + (y + 1) / 2 + x / 2;
}

bool host_position_is_valid(const HostBoard board, int side) {
    if (board == nullptr || (side != WHITE && side != BLACK)) return false;
    int pieces[3] = {0, 0, 0};
    for (const int cell : PLAYABLE) {
        const HostSquare s = cell_to_xy(cell);
        const int value = board[s.x][s.y];
        // Has to precede the count: the mask turns 5, 6, 9 and 10 into 1, 2, 1 and 2, but a stray
        // 7 would give 3, past the end of pieces.
        if (!is_piece_value(value)) return false;
        if (value != 0) ++pieces[value & (WHITE | BLACK)];
    }
    return pieces[WHITE] <= 12 && pieces[BLACK] <= 12;
}

Board board_from_host(const HostBoard host) {
    Board board = empty_board();
    for (const int cell : PLAYABLE) {
        const HostSquare s = cell_to_xy(cell);
        const int value = host[s.x][s.y];
        // Only the empty square differs between the two boards; piece codes pass through
        // unchanged.
        board[cell] = value == 0 ? EMPTY : value;
    }
    return board;
}

// Squares that are not playable keep what the host had in them.
void board_to_host(const Board& board, HostBoard host) {
    for (const int cell : PLAYABLE) {
        const HostSquare s = cell_to_xy(cell);
        host[s.x][s.y] = board[cell] == EMPTY ? 0 : board[cell];
    }
}

void move_to_host(const Move& move) { move_to_host(move, host_move_buffer); }

void move_to_host(const Move& move, HostMove& record) {
    const int captures = capture_count(move);
    record.capture_count = captures;
    record.piece_after = packed_code(move.to);
    record.piece_before = packed_code(move.from);
    set_pair(record.from_square, cell_to_xy(move_from_cell(move)));
    set_pair(record.to_square, cell_to_xy(move_to_cell(move)));
    for (int k = 0; k < captures && k < HOST_CAPTURE_ENTRIES; ++k) {
        record.captured_pieces[k] = packed_code(move.captured[k]);
        set_pair(record.captured_squares[k], cell_to_xy(packed_cell(move.captured[k])));
    }
    if (captures >= 2) {
        // Landing entry k is the square after the k-th capture; the record has
        // entries 1..11, so a twelfth landing (the last piece of a side taken
        // in one sequence) is left out, its square still in to_square.
        for (int k = 1; k <= captures && k < HOST_LANDING_ENTRIES; ++k)
            set_pair(record.landing_squares[k], cell_to_xy(move.path[k - 1]));
    } else {
        // A quiet move or a single capture has one landing, its destination, so path is not
        // consulted.
        set_pair(record.landing_squares[1], cell_to_xy(move_to_cell(move)));
    }
}

}  // namespace tavrin
