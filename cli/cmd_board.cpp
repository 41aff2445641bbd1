#include <cstdio>

#include "cli/cli.h"
#include "cli/board_view.h"

namespace tavrin::cli {

using namespace tavrin::host;

int board_main(int argc, char** argv) {
    Position position;
    if (!position_from_args(argc, argv, position)) return 2;
    print_board(stdout, position);
    std::printf("  FEN: %s\n", to_fen(position).c_str());
    return 0;
}

}  // namespace tavrin::cli
