/*
 * Refuses on stderr and returns 2, whatever arguments it is given.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int command_main(int, char**) {
    std::fprintf(stderr, "tavrin command: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
