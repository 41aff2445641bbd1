/*
 * Returns 2 after a refusal on stderr; the arguments go unread.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int legal_main(int, char**) {
    std::fprintf(stderr, "tavrin legal: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
