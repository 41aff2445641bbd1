// Counting the leaves of the legal-move tree.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace tavrin {

// Number of move sequences of `depth` moves from the position, each generated
// move counted (captures reaching the same end by different paths count once
// per path). The board comes back unchanged.
uint64_t perft(Board& board, int side, int depth);

}  // namespace tavrin
