// Checking the endgame database's files apart from the build that wrote
// them: every position against its moves, by the host's game rules, and a
// plain search to the end of the game on the smallest slices and a sample
// of larger ones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/egdb_index.h"
#include "host/position_text.h"

namespace tavrin::host::egdb {

// A minimax search over the game tree to a depth, remembering what it
// found for each position. A value decided within the depth is exact (the
// shortest win, the longest loss); a position a cycle keeps undecided stays
// so, depth after depth, which is how a draw shows.
class PlainSearch {
public:
    // The position's value when the game ends within `depth` plies with best
    // play, else DRAW.
    Value solve(const Position& position, int depth);

private:
    struct Known {
        Value exact = DRAW;     // decided, whatever the depth
        int undecided_to = -1;  // else: undecided within this depth
    };
    struct KeyHash {
        size_t operator()(const PieceSets& s) const;
    };
    struct KeyEqual {
        bool operator()(const PieceSets& a, const PieceSets& b) const {
            return a.white == b.white && a.black == b.black && a.kings == b.kings;
        }
    };
    std::unordered_map<PieceSets, Known, KeyHash, KeyEqual> known_[2];
};

struct VerifyOptions {
    std::string folder;
    int search_pieces = 3;  // every position of this many pieces or fewer searched
    uint64_t sample = 200;  // and so many of each larger slice, drawn at random
    int sample_depth = 9;   // to this depth at most
    uint64_t seed = 1;
    const int* stop = nullptr;
    std::function<void(const std::string&)> on_line;  // a line for each slice and each fault
};

struct VerifyFigures {
    int slices = 0;
    uint64_t positions = 0, searched = 0, faults = 0;
};

// False with the reason when no slice can be read (or when stopped); faults
// found are counted in `figures` and described through on_line.
bool verify_database(const VerifyOptions& options, VerifyFigures& figures, std::string& error);

}  // namespace tavrin::host::egdb
