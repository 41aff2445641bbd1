#include "board/square_numbers.h"

#include <array>

namespace tavrin {
namespace {

// A square number right-aligned in two characters, as "%2d" writes 1..32.
void write_square(char* text, int square) {
    text[0] = square >= 10 ? static_cast<char>('0' + square / 10) : ' ';
    text[1] = static_cast<char>('0' + square % 10);
}

constexpr int square_of_index(int m) { return 4 * (m / 4 + 1) - m % 4; }

// The cell of each square number; entry 0 is no square.
constexpr std::array<int, PLAYABLE_CELLS + 1> CELL_OF_SQUARE = [] {
    std::array<int, PLAYABLE_CELLS + 1> cells{};
    for (const int cell : PLAYABLE) cells[square_of_index(playable_index(cell))] = cell;
    return cells;
}();

}  // namespace

int cell_to_square(int cell) { return square_of_index(playable_index(cell)); }

int square_to_cell(int square) {
    if (square < 1 || square > PLAYABLE_CELLS) return 0;
    return CELL_OF_SQUARE[square];
}

void move_notation(const Move& move, char text[NOTATION_SIZE]) {
    const int from = cell_to_square(move_from_cell(move));
    const int to = cell_to_square(move_to_cell(move));
    write_square(text, from);
    // Quiet moves are written with length 2.
    text[2] = move.length <= 2 ? '-' : 'x';
    write_square(text + 3, to);
    text[5] = '\0';
}

}  // namespace tavrin
