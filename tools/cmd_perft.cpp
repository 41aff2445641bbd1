/*
 * Prints a refusal to stderr, then returns 2 without reading arguments.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int perft_main(int, char**) {
    std::fprintf(stderr, "tavrin perft: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
