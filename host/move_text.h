// A move as text for the command-line host.
#pragma once

#include <string>

#include "board/board.h"

namespace tavrin::host {

// "22-18" or "22x15", as the engine reports it to the host.
std::string numeric_move(const Move& move);
// "c3-d4" or "c3:e5:c7": algebraic squares, every landing square of a capture.
std::string algebraic_move(const Move& move);

}  // namespace tavrin::host
