/*
 * Turns cells into square numbers and writes a move's two end squares as fixed-width text.
 */
#include "board/square_numbers.h"

namespace tavrin {
namespace {

// A square number right-aligned in two characters, as "%2d" writes 1..32.
void write_square(char* text, int square) {
    text[0] = square >= 10 ? static_cast<char>('0' + square / 10) : ' ';
    text[1] = static_cast<char>('0' + square % 10);
}

}  // namespace

int cell_to_square(int cell) {
    const int m = playable_index(cell);
    // Numbers run backwards within each row of four: index 0 gives 4, index 3 gives 1, index 31
    // gives 29.
    return 4 * (m / 4 + 1) - m % 4;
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
