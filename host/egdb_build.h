// Solving the endgame database: every position of 2 to N pieces, both sides
// present, by forward passes over each slice until nothing changes, the
// slices of captures and crownings solved before. The moves are the host's
// own legal moves, the engine's rules.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/egdb_index.h"

namespace tavrin::host::egdb {

// A slice's values by index_of, and the longest distance among them;
// `captures` marks the positions whose side to move must capture (empty
// when not known).
struct Slice {
    Material material;
    std::vector<Value> values;
    int longest = 0;
    std::vector<bool> captures;
};

// The slices solved so far, which captures and crownings lead into.
// A slice is found for its mirror too, and a value looked up through it.
class SolvedSlices {
public:
    const Slice* find(const Material& material) const;
    // The value of a position of a slice held (or of its mirror).
    Value value_of(const PieceSets& sets, int side) const;
    void add(Slice slice);
    void drop(const Material& material) { slices_.erase(material_key(material)); }
    int longest() const { return longest_; }
    const std::map<int, Slice>& all() const { return slices_; }

private:
    std::map<int, Slice> slices_;
    int longest_ = 0;
};

struct SolveFigures {
    int passes = 0;
    double seconds = 0;
};

// Solves a slice from the slices it leads into, which `below` must hold.
// False, with the slice left unfinished, when `stop` (null for none) is
// raised. Moves within the slice are kept between passes in up to
// `kept_bytes` of memory, generated again past that.
bool solve_slice(const Material& material, const SolvedSlices& below, Slice& slice, SolveFigures& figures,
                 const int* stop, size_t kept_bytes = 0);

// Wins and losses without a distance, read from files that keep results
// alone, given distances of their own (a win in 1, a loss in 2 plies) for
// the slices solved from them: which positions win, lose or draw does not
// depend on the distances of the slices a slice leads into.
void give_pseudo_distances(std::vector<Value>& values);

struct BuildReport {
    Material material;
    int number = 0, slices = 0;  // the slice's place in the build, from 1
    uint64_t positions = 0;
    bool kept = false;    // its file was there already and sound
    std::string refused;  // why a file there already was refused and made again
    SolveFigures figures;
    uint64_t wins = 0, draws = 0, losses = 0;
    uint64_t file_bytes = 0;
    double eta_seconds = 0;  // for the slices still to solve, at the rate so far
};

struct BuildOptions {
    int pieces = 6;
    int distance_pieces = 5;  // slices of more pieces keep results alone
    std::string folder;
    int jobs = 1;
    size_t kept_bytes = 0;  // for each slice's moves kept between passes (0: 3 GB shared, 1 GB at most)
    const int* stop = nullptr;
    std::function<void(const BuildReport&)> on_slice;  // called on the caller's thread
};

// The memory a build of up to `pieces` pieces with `jobs` slices side by
// side holds at most, roughly.
uint64_t build_memory(int pieces, int jobs);

// Builds the files of every slice missing from the folder (made when
// needed); a sound file already there is kept, so an interrupted build goes
// on where it stopped. False with the reason on an error, or when stopped.
bool build_database(const BuildOptions& options, std::string& error);

}  // namespace tavrin::host::egdb
