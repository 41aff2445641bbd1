/*
 * Prints a one-line refusal to stderr and returns 2, ignoring its arguments.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int analyse_main(int, char**) {
    std::fprintf(stderr, "tavrin analyse: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
