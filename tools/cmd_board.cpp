#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int board_main(int, char**) {
    std::fprintf(stderr, "tavrin board: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
