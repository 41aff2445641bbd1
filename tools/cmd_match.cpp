/*
 * Leaves its arguments unread, prints a refusal to stderr, returns 2.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int match_main(int, char**) {
    std::fprintf(stderr, "tavrin match: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
