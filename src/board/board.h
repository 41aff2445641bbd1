// The engine's board and move records.
//
// The board is a padded one-dimensional array: each diagonal step is a constant
// offset, and every step off the edge lands on a cell that holds no bits, so a
// slide or a jump stops there without any bounds test.
#pragma once

#include <array>
#include <cstdint>

namespace tavrin {

// Cell values are bit sets; cells are always tested by bit, never by value.
enum : int {
    OFF_BOARD = 0,
    WHITE = 1,
    BLACK = 2,
    MAN = 4,
    KING = 8,
    EMPTY = 16,
};

inline constexpr int WHITE_MAN = WHITE | MAN;    // 5
inline constexpr int BLACK_MAN = BLACK | MAN;    // 6
inline constexpr int WHITE_KING = WHITE | KING;  // 9
inline constexpr int BLACK_KING = BLACK | KING;  // 10

inline constexpr int BOARD_CELLS = 46;
inline constexpr int FIRST_CELL = 5;  // lowest playable cell
inline constexpr int LAST_CELL = 40;  // highest playable cell
inline constexpr int PLAYABLE_CELLS = 32;

// Cells 5..40 without the four gap cells that end each pair of rows.
using Board = std::array<int, BOARD_CELLS>;

inline constexpr bool is_playable_cell(int cell) { return cell >= FIRST_CELL && cell <= LAST_CELL && cell % 9 != 0; }

// The 32 playable cells in ascending order.
inline constexpr std::array<int, PLAYABLE_CELLS> PLAYABLE = [] {
    std::array<int, PLAYABLE_CELLS> cells{};
    int n = 0;
    for (int c = FIRST_CELL; c <= LAST_CELL; ++c)
        if (is_playable_cell(c)) cells[n++] = c;
    return cells;
}();

// Scores are from the side to move's view; a side without a legal move or
// without pieces scores ply - WIN_SCORE.
inline constexpr int WIN_SCORE = 5000;

inline constexpr int opponent(int side) { return side ^ 3; }
inline constexpr int man_code(int side) { return side | MAN; }
inline constexpr int king_code(int side) { return side | KING; }

// Index 0..31 of a playable cell among the playable cells, in ascending order.
inline constexpr int playable_index(int cell) { return cell - cell / 9 - FIRST_CELL; }
// Row 0 is cells 5..8, row 7 is 37..40. BLACK men crown on row 7, WHITE men
// on row 0.
inline constexpr bool is_promotion_cell(int side, int cell) {
    return side == BLACK ? (cell >= 37 && cell <= 40) : (cell >= 5 && cell <= 8);
}

// The four diagonal steps in the order every generator takes them.
inline constexpr std::array<int, 4> DIRECTIONS = {4, 5, -4, -5};

// A board with every playable cell empty and every other cell off the board.
Board empty_board();

// The pieces of a board as sets of playable cells: bit i stands for the i-th
// playable cell in ascending order (bit 0 is cell 5, bit 31 cell 40). The
// generators work on these; board/piece_sets.h holds their operations.
struct PieceSets {
    uint32_t white;
    uint32_t black;
    uint32_t kings;  // of both colours
};

inline constexpr uint32_t side_pieces(const PieceSets& s, int side) { return side == WHITE ? s.white : s.black; }

// ---- Moves ------------------------------------------------------------------

// A packed word holds a piece code in its high byte and a cell in its low byte.
inline constexpr int16_t pack(int code, int cell) { return static_cast<int16_t>(code * 256 + cell); }
inline constexpr int packed_cell(int16_t word) { return word & 255; }
inline constexpr int packed_code(int16_t word) { return word >> 8; }

// Every legal sequence fits: a side has at most 12 pieces to lose.
inline constexpr int MAX_CAPTURES = 12;

// A whole move, with everything needed to take it back. `length` is 2 plus the
// number of captured pieces; captured[k] is the (k+1)-th piece taken (code and
// cell) and path[k] the cell the mover lands on after it. Entries beyond the
// move's own captures carry no meaning and are never read.
struct Move {
    int16_t length;
    int16_t from;  // code before the move, origin cell
    int16_t to;    // code after the move (a king when crowned), destination cell
    int16_t captured[MAX_CAPTURES];
    int16_t path[MAX_CAPTURES];
};

inline constexpr int capture_count(const Move& m) { return m.length - 2; }
inline constexpr int move_from_cell(const Move& m) { return packed_cell(m.from); }
inline constexpr int move_to_cell(const Move& m) { return packed_cell(m.to); }

// Room for every position with up to 12 pieces a side, with a margin; the
// generators stop at this capacity rather than write past it on made-up boards.
inline constexpr int MAX_MOVES = 128;

using MoveList = std::array<Move, MAX_MOVES>;

}  // namespace tavrin
