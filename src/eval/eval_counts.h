// The counts the evaluation is made of, kept up to date move by move by the
// search rather than read from every cell at every leaf. Each is a sum over
// the pieces of an amount fixed by the piece and its cell: the material of
// both colours, Black's material less White's, the terms that give a fixed
// amount for a man on a fixed cell, each colour's men in one half of the
// board less those in the other, and the number of pieces. A piece that
// arrives adds its amounts and one that leaves subtracts them.
//
// The counts share one 64-bit word, each in a field of its own with a bias
// that keeps it at or above zero whatever a board holds (up to 32 pieces of
// any kind), so that one addition moves them all and no field borrows from
// or carries into the next. No field straddles the middle of the word, which
// a 32-bit processor reads as two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "board/board.h"

namespace tavrin {

inline constexpr int MAN_VALUE = 200;
inline constexpr int KING_VALUE = 500;

struct EvalField {
    int shift;
    int width;
    int bias;
};
inline constexpr EvalField TOTAL_MATERIAL_FIELD = {0, 14, 0};  // both colours
inline constexpr EvalField MATERIAL_FIELD = {14, 15, 16384};   // Black's less White's
inline constexpr EvalField MAN_CELLS_FIELD = {32, 10, 512};    // Black's view
inline constexpr EvalField BLACK_BALANCE_FIELD = {42, 6, 32};  // Black's men, half A less half B
inline constexpr EvalField WHITE_BALANCE_FIELD = {48, 6, 32};
inline constexpr EvalField PIECES_FIELD = {54, 6, 0};

struct EvalCounts {
    uint64_t fields;
    bool operator==(const EvalCounts&) const = default;
};

inline constexpr int eval_field(const EvalCounts& counts, EvalField f) {
    return static_cast<int>((counts.fields >> f.shift) & ((uint64_t{1} << f.width) - 1)) - f.bias;
}

// An amount of a field placed in the word; a negative amount wraps, which
// addition in the word undoes.
inline constexpr uint64_t in_field(EvalField f, int amount) {
    return static_cast<uint64_t>(static_cast<int64_t>(amount)) << f.shift;
}

inline constexpr bool in_half_a(int cell) { return (playable_index(cell) & 3) < 2; }

// A term that gives a fixed amount for each man of a colour on fixed cells,
// from Black's view: positive favours Black.
struct ManCellTerm {
    std::array<int8_t, BOARD_CELLS> black_man;
    std::array<int8_t, BOARD_CELLS> white_man;
};

namespace detail {
template <std::size_t N>
constexpr std::array<int8_t, BOARD_CELLS> amount_on(const int (&cells)[N], int amount) {
    std::array<int8_t, BOARD_CELLS> table{};
    for (const int cell : cells) table[cell] = static_cast<int8_t>(amount);
    return table;
}
constexpr int CENTRE_BLACK[] = {15, 16, 20, 21};  // the middle cells of each side's 3rd and 4th rows
constexpr int CENTRE_WHITE[] = {30, 29, 25, 24};
constexpr int SIDE_EDGE[] = {13, 14, 22, 23, 31, 32};  // the edge cells of rows 1 to 6
}  // namespace detail

inline constexpr ManCellTerm CENTRE_TERM = {detail::amount_on(detail::CENTRE_BLACK, 2),
                                            detail::amount_on(detail::CENTRE_WHITE, -2)};
inline constexpr ManCellTerm SIDE_EDGE_TERM = {detail::amount_on(detail::SIDE_EDGE, -2),
                                               detail::amount_on(detail::SIDE_EDGE, 2)};
inline constexpr ManCellTerm CELL_30_15_TERM = {detail::amount_on({30}, 7), detail::amount_on({15}, -7)};
inline constexpr ManCellTerm CELL_29_16_TERM = {detail::amount_on({29}, 7), detail::amount_on({16}, -7)};
inline constexpr const ManCellTerm* MAN_CELL_TERMS[] = {&CENTRE_TERM, &SIDE_EDGE_TERM, &CELL_30_15_TERM,
                                                        &CELL_29_16_TERM};

namespace detail {
// The man-cell amount of one man on one cell.
constexpr int man_cell_amount(int cell, int code) {
    int amount = 0;
    for (const ManCellTerm* term : MAN_CELL_TERMS)
        amount += code == BLACK_MAN ? term->black_man[cell] : code == WHITE_MAN ? term->white_man[cell] : 0;
    return amount;
}

// Every field holds the largest sum that a board could make.
constexpr bool fits(EvalField f, int lowest, int highest) {
    return lowest + f.bias >= 0 && highest + f.bias < (1 << f.width);
}
constexpr bool fields_fit() {
    int man_cells_low = 0, man_cells_high = 0;
    for (const int cell : PLAYABLE) {
        int low = 0, high = 0;
        for (const int code : {WHITE_MAN, BLACK_MAN}) {
            const int a = man_cell_amount(cell, code);
            low = a < low ? a : low;
            high = a > high ? a : high;
        }
        man_cells_low += low;
        man_cells_high += high;
    }
    const int most = PLAYABLE_CELLS;
    return fits(TOTAL_MATERIAL_FIELD, 0, most * KING_VALUE) &&
           fits(MATERIAL_FIELD, -most * KING_VALUE, most * KING_VALUE) &&
           fits(MAN_CELLS_FIELD, man_cells_low, man_cells_high) && fits(BLACK_BALANCE_FIELD, -most / 2, most / 2) &&
           fits(WHITE_BALANCE_FIELD, -most / 2, most / 2) && fits(PIECES_FIELD, 0, most) &&
           MATERIAL_FIELD.shift + MATERIAL_FIELD.width <= 32 && MAN_CELLS_FIELD.shift >= 32;
}
static_assert(fields_fit(), "every field holds what any board adds up to, and none straddles the middle");
}  // namespace detail

// The counts of an empty board: the biases.
inline constexpr EvalCounts EMPTY_EVAL_COUNTS = {
    in_field(MATERIAL_FIELD, MATERIAL_FIELD.bias) | in_field(MAN_CELLS_FIELD, MAN_CELLS_FIELD.bias) |
    in_field(BLACK_BALANCE_FIELD, BLACK_BALANCE_FIELD.bias) | in_field(WHITE_BALANCE_FIELD, WHITE_BALANCE_FIELD.bias)};

// What one piece on one cell adds to the counts, for every cell and value.
inline constexpr auto PIECE_COUNTS = [] {
    std::array<std::array<EvalCounts, EMPTY + 1>, BOARD_CELLS> table{};
    for (const int cell : PLAYABLE) {
        for (const int code : {WHITE_MAN, BLACK_MAN, WHITE_KING, BLACK_KING}) {
            const int value = code & KING ? KING_VALUE : MAN_VALUE;
            const bool black = code & BLACK;
            const int half = in_half_a(cell) ? 1 : -1;
            table[cell][code].fields =
                in_field(TOTAL_MATERIAL_FIELD, value) + in_field(MATERIAL_FIELD, black ? value : -value) +
                in_field(MAN_CELLS_FIELD, detail::man_cell_amount(cell, code)) +
                in_field(BLACK_BALANCE_FIELD, code == BLACK_MAN ? half : 0) +
                in_field(WHITE_BALANCE_FIELD, code == WHITE_MAN ? half : 0) + in_field(PIECES_FIELD, 1);
        }
    }
    return table;
}();

// The counts of a board, read from every playable cell.
inline EvalCounts eval_counts(const Board& board) {
    EvalCounts counts = EMPTY_EVAL_COUNTS;
    for (const int cell : PLAYABLE) counts.fields += PIECE_COUNTS[cell][board[cell]].fields;
    return counts;
}

}  // namespace tavrin
