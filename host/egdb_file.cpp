#include "host/egdb_file.h"

#include <filesystem>
#include <system_error>

#include "host/text_file.h"

namespace tavrin::host::egdb {
namespace {

constexpr char MAGIC[8] = {'T', 'V', 'R', 'N', 'E', 'G', 'D', 'B'};
constexpr uint32_t VERSION = 1;
constexpr size_t FIXED_HEADER = 40;
// A value pair is at most six bytes: a longer block is no block of ours.
constexpr uint64_t MAX_BLOCK_BYTES = 6ull * BLOCK_POSITIONS;

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
}
void put_u64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
}
uint64_t get_le(std::string_view bytes, size_t at, int size) {
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}
void put_varint(std::string& out, uint32_t v) {
    for (; v >= 128; v >>= 7) out.push_back(static_cast<char>((v & 127) | 128));
    out.push_back(static_cast<char>(v));
}

uint32_t block_count(uint64_t positions) {
    return static_cast<uint32_t>((positions + BLOCK_POSITIONS - 1) / BLOCK_POSITIONS);
}

// Runs of equal values: the run's length less one, then the value.
std::string encode_block(const Value* values, size_t count) {
    std::string out;
    for (size_t i = 0; i < count;) {
        size_t end = i + 1;
        while (end < count && values[end] == values[i]) ++end;
        put_varint(out, static_cast<uint32_t>(end - i - 1));
        put_varint(out, values[i]);
        i = end;
    }
    return out;
}

bool read_varint(std::string_view bytes, size_t& at, uint32_t limit, uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 21; shift += 7) {
        if (at >= bytes.size()) return false;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        v |= static_cast<uint32_t>(byte & 127) << shift;
        if ((byte & 128) == 0) return v <= limit;
    }
    return false;
}

bool decode_block(std::string_view bytes, size_t count, Value* values) {
    size_t filled = 0;
    for (size_t at = 0; at < bytes.size();) {
        uint32_t run = 0, value = 0;
        if (!read_varint(bytes, at, BLOCK_POSITIONS, run) || !read_varint(bytes, at, MAX_VALUE, value)) return false;
        if (run >= count - filled) return false;
        for (uint32_t k = 0; k <= run; ++k) values[filled++] = static_cast<Value>(value);
        if (filled == count && at != bytes.size()) return false;
    }
    return filled == count;
}

struct Header {
    uint64_t positions = 0;
    uint32_t blocks = 0;
    uint64_t data_bytes = 0;
    uint64_t data_start = 0;  // after the table and its checksum
};

// The fixed part of a header, checked against the slice it should hold.
bool read_fixed_header(std::string_view bytes, const Material& material, Header& header, std::string& error) {
    if (bytes.size() < FIXED_HEADER || std::string_view(bytes.data(), 8) != std::string_view(MAGIC, 8)) {
        error = "not a database file of this program";
        return false;
    }
    if (get_le(bytes, 8, 4) != VERSION) {
        error = "a database file of another version";
        return false;
    }
    const Material stored{static_cast<int>(get_le(bytes, 12, 1)), static_cast<int>(get_le(bytes, 13, 1)),
                          static_cast<int>(get_le(bytes, 14, 1)), static_cast<int>(get_le(bytes, 15, 1))};
    header.positions = get_le(bytes, 16, 8);
    header.blocks = static_cast<uint32_t>(get_le(bytes, 28, 4));
    header.data_bytes = get_le(bytes, 32, 8);
    if (!(stored == material) || header.positions != slice_size(material) || get_le(bytes, 24, 4) != BLOCK_POSITIONS ||
        header.blocks != block_count(header.positions) || header.data_bytes > MAX_BLOCK_BYTES * header.blocks) {
        error = "the header does not describe slice " + slice_name(material);
        return false;
    }
    header.data_start = FIXED_HEADER + 16ull * header.blocks + 8 + 8;
    return true;
}

// The table after the fixed header: offsets from the start of the data,
// rising, the last one the data's end.
bool read_table(std::string_view bytes, const Header& header, std::vector<uint64_t>& offsets,
                std::vector<uint64_t>& sums, std::string& error) {
    const size_t table_end = FIXED_HEADER + 16 * static_cast<size_t>(header.blocks) + 8;
    if (bytes.size() < table_end + 8 || get_le(bytes, table_end, 8) != checksum(bytes.substr(0, table_end))) {
        error = "the header's checksum is wrong";
        return false;
    }
    offsets.assign(header.blocks + 1, 0);
    sums.assign(header.blocks, 0);
    for (uint32_t b = 0; b <= header.blocks; ++b) offsets[b] = get_le(bytes, FIXED_HEADER + 8 * size_t{b}, 8);
    for (uint32_t b = 0; b < header.blocks; ++b)
        sums[b] = get_le(bytes, FIXED_HEADER + 8 * (size_t{header.blocks} + 1 + b), 8);
    bool rising = offsets[0] == 0 && offsets[header.blocks] == header.data_bytes;
    for (uint32_t b = 0; rising && b < header.blocks; ++b)
        rising = offsets[b] < offsets[b + 1] && offsets[b + 1] - offsets[b] <= MAX_BLOCK_BYTES;
    if (!rising) error = "the table of blocks is damaged";
    return rising;
}

size_t block_length(uint64_t positions, uint32_t block) {
    const uint64_t start = uint64_t{block} * BLOCK_POSITIONS;
    return static_cast<size_t>(positions - start < BLOCK_POSITIONS ? positions - start : BLOCK_POSITIONS);
}

}  // namespace

uint64_t checksum(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string slice_path(const std::string& folder, const Material& material) {
    return utf8_of(path_of(folder) / path_of(slice_name(material) + SLICE_EXTENSION));
}

std::string encode_slice(const Material& material, const std::vector<Value>& values) {
    const uint32_t blocks = block_count(values.size());
    std::vector<std::string> coded(blocks);
    uint64_t data_bytes = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        coded[b] = encode_block(values.data() + size_t{b} * BLOCK_POSITIONS, block_length(values.size(), b));
        data_bytes += coded[b].size();
    }
    std::string out(MAGIC, 8);
    put_u32(out, VERSION);
    for (const int count : {material.white_men, material.white_kings, material.black_men, material.black_kings})
        out.push_back(static_cast<char>(count));
    put_u64(out, values.size());
    put_u32(out, BLOCK_POSITIONS);
    put_u32(out, blocks);
    put_u64(out, data_bytes);
    uint64_t offset = 0;
    put_u64(out, 0);
    for (const std::string& block : coded) put_u64(out, offset += block.size());
    for (const std::string& block : coded) put_u64(out, checksum(block));
    put_u64(out, checksum(out));
    for (const std::string& block : coded) out += block;
    put_u64(out, checksum(out));
    return out;
}

bool decode_slice(std::string_view bytes, const Material& material, std::vector<Value>& values, std::string& error) {
    Header header;
    std::vector<uint64_t> offsets, sums;
    if (!read_fixed_header(bytes, material, header, error)) return false;
    if (bytes.size() != header.data_start + header.data_bytes + 8) {
        error = "the file is " + std::to_string(bytes.size()) + " bytes, not the " +
                std::to_string(header.data_start + header.data_bytes + 8) + " its header gives";
        return false;
    }
    if (!read_table(bytes, header, offsets, sums, error)) return false;
    if (get_le(bytes, bytes.size() - 8, 8) != checksum(bytes.substr(0, bytes.size() - 8))) {
        error = "the file's checksum is wrong";
        return false;
    }
    values.assign(static_cast<size_t>(header.positions), DRAW);
    for (uint32_t b = 0; b < header.blocks; ++b) {
        const std::string_view block = bytes.substr(static_cast<size_t>(header.data_start + offsets[b]),
                                                    static_cast<size_t>(offsets[b + 1] - offsets[b]));
        if (checksum(block) != sums[b] ||
            !decode_block(block, block_length(header.positions, b), values.data() + size_t{b} * BLOCK_POSITIONS)) {
            error = "block " + std::to_string(b) + " is damaged";
            return false;
        }
    }
    return true;
}

bool write_slice(const std::string& folder, const Material& material, const std::vector<Value>& values,
                 std::string& error) {
    return replace_text_file(slice_path(folder, material), encode_slice(material, values), error);
}

bool load_slice(const std::string& folder, const Material& material, std::vector<Value>& values, std::string& error) {
    const std::string path = slice_path(folder, material);
    std::string bytes;
    if (!read_text_file(path, bytes, error)) return false;
    if (decode_slice(bytes, material, values, error)) return true;
    error = path + ": " + error;
    return false;
}

bool SliceFile::open(const std::string& path, const Material& material, std::string& error) {
    path_ = path;
    std::error_code code;
    const uint64_t size = std::filesystem::file_size(path_of(path), code);
    file_.open(path_of(path), std::ios::binary);
    if (code || !file_) {
        error = "cannot read " + path + (code ? ": " + code.message() : std::string());
        return false;
    }
    std::string fixed(FIXED_HEADER, '\0');
    Header header;
    if (!file_.read(fixed.data(), static_cast<std::streamsize>(fixed.size()))) {
        error = path + ": not a database file of this program";
        return false;
    }
    if (!read_fixed_header(fixed, material, header, error)) {
        error = path + ": " + error;
        return false;
    }
    if (size != header.data_start + header.data_bytes + 8) {
        error = path + ": the file's size is wrong";
        return false;
    }
    std::string head(static_cast<size_t>(header.data_start), '\0');
    file_.seekg(0);
    if (!file_.read(head.data(), static_cast<std::streamsize>(head.size())) ||
        !read_table(head, header, offsets_, sums_, error)) {
        error = path + ": " + (error.empty() ? std::string("cannot read the header") : error);
        return false;
    }
    positions_ = header.positions;
    blocks_ = header.blocks;
    data_start_ = header.data_start;
    return true;
}

bool SliceFile::read_block(uint32_t block, std::vector<Value>& values, std::string& error) {
    if (block >= blocks_) {
        error = path_ + ": no block " + std::to_string(block);
        return false;
    }
    std::string bytes(static_cast<size_t>(offsets_[block + 1] - offsets_[block]), '\0');
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(data_start_ + offsets_[block]));
    values.assign(block_length(positions_, block), DRAW);
    if (!file_.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || checksum(bytes) != sums_[block] ||
        !decode_block(bytes, values.size(), values.data())) {
        error = path_ + ": block " + std::to_string(block) + " is damaged";
        return false;
    }
    return true;
}

}  // namespace tavrin::host::egdb
