// A slice of the endgame database as a file: a header with the slice's
// material, a table of the blocks' offsets and checksums, and the blocks,
// each a run-length code of BLOCK_POSITIONS values, so that a probe reads
// the header once and then one block. Everything read from a file is
// checked (its checksums, every size and offset) before it is used.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/egdb_index.h"

namespace tavrin::host::egdb {

inline constexpr uint32_t BLOCK_POSITIONS = 4096;
inline constexpr const char* SLICE_EXTENSION = ".tvdb";

// FNV-1a, 64 bits.
uint64_t checksum(std::string_view bytes);

// The file of a slice in `folder`.
std::string slice_path(const std::string& folder, const Material& material);

// The whole file of a slice.
std::string encode_slice(const Material& material, const std::vector<Value>& values);
// Every value of a slice's file, checked whole; false with the reason.
bool decode_slice(std::string_view bytes, const Material& material, std::vector<Value>& values, std::string& error);

// Written through a temporary file renamed over the old one.
bool write_slice(const std::string& folder, const Material& material, const std::vector<Value>& values,
                 std::string& error);
bool load_slice(const std::string& folder, const Material& material, std::vector<Value>& values, std::string& error);

// A slice's file open for probes: its header and table read and checked.
class SliceFile {
public:
    bool open(const std::string& path, const Material& material, std::string& error);
    uint32_t blocks() const { return blocks_; }
    // The values of block `block` (BLOCK_POSITIONS of them, fewer in the last).
    bool read_block(uint32_t block, std::vector<Value>& values, std::string& error);

private:
    std::ifstream file_;
    std::string path_;
    uint64_t positions_ = 0;
    uint32_t blocks_ = 0;
    uint64_t data_start_ = 0;
    std::vector<uint64_t> offsets_, sums_;
};

}  // namespace tavrin::host::egdb
