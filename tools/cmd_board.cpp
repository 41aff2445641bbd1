/*
 * Reads a position from the arguments, then prints its board and FEN; returns 2 when none can be
 * read.
 */
#include <cstdio>

#include "cli.h"
#include "position_text.h"

namespace tavrin::cli {

int board_main(int argc, char** argv) {
    Position position;
    if (!position_from_args(argc, argv, position)) return 2;
    print_board(stdout, position);
    std::printf("  FEN: %s\n", to_fen(position).c_str());
    return 0;
}

}  // namespace tavrin::cli
