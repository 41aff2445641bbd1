// Checking the endgame database's files apart from the build that wrote
// them: every position against its moves, by the host's game rules, and a
// plain search to the end of the game on the smallest slices and a sample
// of larger ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/egdb_index.h"
#include "host/position_text.h"

namespace tavrin::host::egdb {

struct VerifyOptions {
    std::string folder;
    int search_pieces = 3;  // every position of this many pieces or fewer searched
    uint64_t sample = 200;  // and so many of each larger slice, drawn at random
    uint64_t seed = 1;
    int jobs = 1;  // threads sharing the work; the lines and figures are the same for any number
    const int* stop = nullptr;
    // A line for each fault and each slice, in the order of the slices (from
    // any of the threads, one at a time).
    std::function<void(const std::string&)> on_line;
};

struct VerifyFigures {
    int slices = 0;
    uint64_t positions = 0, searched = 0, faults = 0;
};

// False with the reason when no slice can be read (or when stopped); faults
// found are counted in `figures` and described through on_line.
bool verify_database(const VerifyOptions& options, VerifyFigures& figures, std::string& error);

}  // namespace tavrin::host::egdb
