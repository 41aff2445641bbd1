// One search of a position for an analysis: the engine's move, the line it
// expects and its evaluation, from the built-in engine or an engine library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/engine_library.h"
#include "host/notation.h"
#include "host/position_text.h"

namespace tavrin::host {

// The seed of the built-in engine's position keys in an analysis, drawn
// afresh for each search as a new process draws them: a search then depends
// on its position and depth alone, in any process and on every build, and
// gives the lines of `tavrin analyse --seed 1`.
inline constexpr uint32_t ANALYSIS_SEED = 1;

struct SearchResult {
    std::vector<Move> line;  // the engine's move, then the replies it expects
    int score = 0;           // engine points (a man 200) from the side to move's view
};

// Searches a position with at least two legal moves; false with the reason
// when it cannot (stopped, an engine that fails).
using PositionSearch = std::function<bool(const Position& position, SearchResult& result, std::string& error)>;

// The built-in engine to depth `depth`, or for `seconds` when `depth` is 0,
// with its keys drawn from `seed` (ANALYSIS_SEED unless asked otherwise). A
// raised `*stop` (when not null) ends a search, which then fails.
PositionSearch builtin_search(int depth, double seconds, const int* stop, uint32_t seed = ANALYSIS_SEED);

// An engine library through its getmove, `seconds` a position: the exports
// take no depth and draw their keys from the clock.
PositionSearch library_search(const EngineLibrary& engine, double seconds, int* stop);

}  // namespace tavrin::host
