/*
 * Ignores its arguments, prints a refusal to stderr and returns 2.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int bench_main(int, char**) {
    std::fprintf(stderr, "tavrin bench: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
