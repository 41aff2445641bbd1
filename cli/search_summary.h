// What a search found, in words for the terminal: the figures of its last
// finished iteration, and whether it was stopped or had a forced move.
#pragma once

#include <string>

#include "host/status_line.h"

namespace tavrin::cli {

// "depth 12, eval +35 for Black, the side to move (104113 nodes)", the same
// on every build for the same search; "no iteration finished" when there is
// none.
std::string search_figures(const host::SearchReport& report, int side);

// "forced move: the only legal one", "stopped: ..." naming the depth whose
// figures are shown, or empty for a search that ended by itself.
std::string search_note(const host::SearchReport& report);

}  // namespace tavrin::cli
