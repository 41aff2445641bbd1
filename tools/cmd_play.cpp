/*
 * Takes no account of its arguments: refuses on stderr, returns 2.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int play_main(int, char**) {
    std::fprintf(stderr, "tavrin play: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
