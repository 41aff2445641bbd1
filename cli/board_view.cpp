/*
 * Draws a position as text and lists its legal moves, on the stream the caller passes and with no
 * state kept between calls. print_board goes through the eight rows once, writing the pieces
 * directly and holding back the square numbers for the right margin. print_move_list fetches the
 * moves, measures both notations with widest, then pads each line so that the columns line up.
 */
#include "cli/board_view.h"

#include <algorithm>
#include <string>

#include "board/square_numbers.h"
#include "engine/builtin.h"
#include "host/game.h"
#include "host/notation.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

// "19 (f4), 26 (d2)": square numbers with their algebraic names.
std::string squares_text(const int16_t* cells, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        const int square = cell_to_square(packed_cell(cells[k]));
        if (k > 0) text += ", ";
        text += std::to_string(square) + " (" + square_name(square) + ")";
    }
    return text;
}

int widest(const MoveList& list, int count, bool algebraic) {
    size_t width = 0;
    for (int i = 0; i < count; ++i) width = std::max(width, move_text(list[i], algebraic).size());
    return static_cast<int>(width);
}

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
            // Host x runs from file h to file a: White's column 0, file a, is x 7, while from
            // Black's side column 0 is x 0, file h.
            const int x = from_black ? column : 7 - column;
            const int cell = xy_to_cell(x, y);
            if (cell == 0) {
                std::fprintf(out, "   ");
                continue;
            }
            // Cell 0, an unplayable square, was passed over above, so a mark of 0 matches nothing
            // here.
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

void print_move_list(FILE* out, const Position& position) {
    MoveList list;
    const int count = legal_moves(position, list);
    // The first move decides the heading for all, as captures are compulsory and do not mix with
    // quiet moves. The count is tested first because an empty list has no list[0].
    const bool captures = count > 0 && capture_count(list[0]) > 0;
    std::fprintf(out, "%s to move: %d %s\n", side_name(position.side), count,
                 captures ? (count == 1 ? "capture" : "captures") : (count == 1 ? "move" : "moves"));
    const int numeric_width = widest(list, count, false), algebraic_width = widest(list, count, true);
    for (int i = 0; i < count; ++i) {
        const Move& move = list[i];
        std::string line = move_text(move, false);
        line.resize(static_cast<size_t>(numeric_width + 2), ' ');
        line += move_text(move, true);
        if (capture_count(move) > 0) {
            // Padded just for captures, so that their "takes" starts in one column and quiet moves
            // get no trailing blanks.
            line.resize(static_cast<size_t>(numeric_width + 2 + algebraic_width), ' ');
            line += "  takes " + squares_text(move.captured, capture_count(move));
        }
        // The piece code is packed with the cell at both ends of a move; a different code on
        // arrival means that a man became a king.
        if (packed_code(move.from) != packed_code(move.to)) line += "  crowned";
        std::fprintf(out, "%3d. %s\n", i + 1, line.c_str());
    }
}

}  // namespace tavrin::cli
