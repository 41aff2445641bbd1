#include "cli/board_view.h"

#include <cstring>
#include <string>

#include "engine/host_exchange.h"

namespace tavrin::cli {

using namespace tavrin::host;

void print_board(FILE* out, const Position& position, int marked_from, int marked_to) {
    std::fprintf(out, "     a  b  c  d  e  f  g  h\n");
    for (int y = 0; y < 8; ++y) {
        std::fprintf(out, "  %d ", 8 - y);
        std::string numbers;
        for (int x = 7; x >= 0; --x) {
            const int cell = xy_to_cell(x, y);
            if (cell == 0) {
                std::fprintf(out, "   ");
                continue;
            }
            const int value = position.board[cell];
            const char* piece = value == WHITE_MAN    ? "w"
                                : value == WHITE_KING ? "W"
                                : value == BLACK_MAN  ? "b"
                                : value == BLACK_KING ? "B"
                                                      : ".";
            const bool marked = cell == marked_from || cell == marked_to;
            std::fprintf(out, "%c%s%c", marked ? '[' : ' ', piece, marked ? ']' : ' ');
            char number[4];
            std::snprintf(number, sizeof number, "%2d", cell_to_square(cell));
            numbers += number;
            numbers += ' ';
        }
        std::fprintf(out, " %d    %s\n", 8 - y, numbers.c_str());
    }
    std::fprintf(out, "     a  b  c  d  e  f  g  h\n");
    std::fprintf(out, "  %s to move   w/b man, W/B king; right: square numbers\n",
                 position.side == WHITE ? "White" : "Black");
}

bool position_from_args(int argc, char** argv, Position& position) {
    std::string error;
    const char* fen = START_FEN;
    for (int i = 0; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--fen") == 0) fen = argv[i + 1];
    if (!parse_fen(fen, position, error)) {
        std::fprintf(stderr, "tavrin: bad FEN: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace tavrin::cli
