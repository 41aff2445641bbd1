/*
 * Answers every call with a refusal on stderr and result 2.
 */
#include <cstdio>

#include "cli.h"

namespace tavrin::cli {

int moves_main(int, char**) {
    std::fprintf(stderr, "tavrin moves: not available in this build\n");
    return 2;
}

}  // namespace tavrin::cli
