// The counts the evaluation is made of, kept up to date move by move by the
// search rather than read from every cell at every leaf: the men of each
// colour in each half of the board, the kings of each colour, and the sum of
// the terms that give a fixed amount for a man on a fixed cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "board/board.h"

namespace tavrin {

// Fields of EvalCounts::pieces. A half has 16 cells and the board 32, so a
// 5-bit field holds the men of a half and a 6-bit field the kings of a
// colour whatever a board holds: no field can spill into the next.
enum : int {
    WHITE_MEN_A_SHIFT = 0,  // half A: the first two cells of every row
    WHITE_MEN_B_SHIFT = 5,  // half B: the last two
    BLACK_MEN_A_SHIFT = 10,
    BLACK_MEN_B_SHIFT = 15,
    WHITE_KINGS_SHIFT = 20,
    BLACK_KINGS_SHIFT = 26,
};
inline constexpr uint32_t MEN_FIELD = 31;
inline constexpr uint32_t KINGS_FIELD = 63;

struct EvalCounts {
    uint32_t pieces;   // the fields above
    int32_t man_cells;  // the men's cell terms, Black's view (positive favours Black)
};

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

// What one piece on one cell adds to the counts, for every cell and value.
inline constexpr auto PIECE_COUNTS = [] {
    std::array<std::array<EvalCounts, EMPTY + 1>, BOARD_CELLS> table{};
    for (const int cell : PLAYABLE) {
        const bool half_a = in_half_a(cell);
        table[cell][WHITE_MAN].pieces = 1u << (half_a ? WHITE_MEN_A_SHIFT : WHITE_MEN_B_SHIFT);
        table[cell][BLACK_MAN].pieces = 1u << (half_a ? BLACK_MEN_A_SHIFT : BLACK_MEN_B_SHIFT);
        table[cell][WHITE_KING].pieces = 1u << WHITE_KINGS_SHIFT;
        table[cell][BLACK_KING].pieces = 1u << BLACK_KINGS_SHIFT;
        for (const ManCellTerm* term : MAN_CELL_TERMS) {
            table[cell][BLACK_MAN].man_cells += term->black_man[cell];
            table[cell][WHITE_MAN].man_cells += term->white_man[cell];
        }
    }
    return table;
}();

// The counts of a board, read from every playable cell.
inline EvalCounts eval_counts(const Board& board) {
    EvalCounts counts{0, 0};
    for (const int cell : PLAYABLE) {
        counts.pieces += PIECE_COUNTS[cell][board[cell]].pieces;
        counts.man_cells += PIECE_COUNTS[cell][board[cell]].man_cells;
    }
    return counts;
}

}  // namespace tavrin
