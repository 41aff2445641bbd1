/*
 * Does no work beyond a refusal on stderr and returning 2.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int soak_main(int, char**) {
    std::fprintf(stderr, "tavrin soak: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
