#include "cli/board_view.h"

#include <string>

#include "board/square_numbers.h"
#include "engine/builtin.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

const char* piece_letter(int value) {
    return value == WHITE_MAN    ? "w"
           : value == WHITE_KING ? "W"
           : value == BLACK_MAN  ? "b"
           : value == BLACK_KING ? "B"
                                 : ".";
}

}  // namespace

void print_board(FILE* out, const Position& position, int marked_from, int marked_to, bool from_black) {
    const char* files = from_black ? "     h  g  f  e  d  c  b  a\n" : "     a  b  c  d  e  f  g  h\n";
    std::fprintf(out, "%s", files);
    for (int row = 0; row < 8; ++row) {
        // Host row 0 is rank 8; from Black's side rank 1 is on top and the files run h to a.
        const int y = from_black ? 7 - row : row;
        std::fprintf(out, "  %d ", 8 - y);
        std::string numbers;
        for (int column = 0; column < 8; ++column) {
            const int x = from_black ? column : 7 - column;
            const int cell = xy_to_cell(x, y);
            if (cell == 0) {
                std::fprintf(out, "   ");
                continue;
            }
            const bool marked = cell == marked_from || cell == marked_to;
            std::fprintf(out, "%c%s%c", marked ? '[' : ' ', piece_letter(position.board[cell]), marked ? ']' : ' ');
            char number[4];
            std::snprintf(number, sizeof number, "%2d", cell_to_square(cell));
            numbers += number;
            numbers += ' ';
        }
        std::fprintf(out, " %d    %s\n", 8 - y, numbers.c_str());
    }
    std::fprintf(out, "%s", files);
    std::fprintf(out, "  %s to move   w/b man, W/B king; right: square numbers\n", side_name(position.side));
}

}  // namespace tavrin::cli
