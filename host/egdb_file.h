// A slice of the endgame database as a file: a header with the slice's
// material and its table of values, a table of the blocks' offsets and
// checksums, and the blocks of BLOCK_POSITIONS values each, so that a probe
// reads the header once and then one block. A block is coded either as runs
// or packed at a fixed width, whichever is shorter. A position whose side to
// move must capture keeps no value of its own: it is coded as whatever makes
// its block shortest and found from its captures when read. Everything read
// from a file is checked (its checksums, every size and offset) before use.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "host/egdb_index.h"

namespace tavrin::host::egdb {

inline constexpr uint32_t BLOCK_POSITIONS = 4096;
inline constexpr const char* SLICE_EXTENSION = ".tvdb";

// FNV-1a, 64 bits.
uint64_t checksum(std::string_view bytes);

// The file of a slice in `folder`.
std::string slice_path(const std::string& folder, const Material& material);

// Wins, draws and losses alone: the distances dropped.
Value result_only(Value value);

// The whole file of a slice. `free` marks the positions whose stored value
// does not matter (empty: none); with `results_only`, wins and losses are
// kept without their distance.
std::string encode_slice(const Material& material, const std::vector<Value>& values, const std::vector<bool>& free,
                         bool results_only);
// The values of a slice's file, checked whole; a position whose side to
// move must capture holds no meaning. False with the reason.
bool decode_slice(std::string_view bytes, const Material& material, std::vector<Value>& values, std::string& error);
bool decode_slice(std::string_view bytes, const Material& material, std::vector<Value>& values, bool& results_only,
                  std::string& error);

// The value of a position of fewer pieces (a side without pieces has lost),
// false when it cannot be had.
using LowerValue = std::function<bool(const PieceSets& sets, int side, Value& value)>;

// Whether the side to move must capture; `list` and `count` get its moves.
bool must_capture(const PieceSets& sets, int side, MoveList& list, int& count);
// The value of a position whose side to move must capture, from the values
// after its captures; false when one of them cannot be had.
bool value_from_captures(const PieceSets& sets, int side, const MoveList& list, int count, bool results_only,
                         const LowerValue& lower, Value& value);
// Every position of a slice whose side to move must capture given its value.
bool resolve_captures(const Material& material, std::vector<Value>& values, bool results_only, const LowerValue& lower);

// Written through a temporary file renamed over the old one.
bool write_slice(const std::string& folder, const Material& material, const std::vector<Value>& values,
                 const std::vector<bool>& free, bool results_only, std::string& error);
// Every value of a slice, exact, the captures' from `lower`.
bool load_slice(const std::string& folder, const Material& material, std::vector<Value>& values,
                const LowerValue& lower, std::string& error);
// The same, the captures' from the other files of the folder.
bool load_slice(const std::string& folder, const Material& material, std::vector<Value>& values, std::string& error);

// A slice's file open for probes: its header and table read and checked.
class SliceFile {
public:
    bool open(const std::string& path, const Material& material, std::string& error);
    uint32_t blocks() const { return blocks_; }
    bool results_only() const { return results_only_; }
    // The values of block `block` (BLOCK_POSITIONS of them, fewer in the last).
    bool read_block(uint32_t block, std::vector<Value>& values, std::string& error);

private:
    std::ifstream file_;
    std::string path_;
    uint64_t positions_ = 0;
    uint32_t blocks_ = 0;
    uint64_t data_start_ = 0;
    bool results_only_ = false;
    std::vector<Value> symbols_;
    std::vector<uint64_t> offsets_, sums_;
};

}  // namespace tavrin::host::egdb
