/*
 * Stores the values of an endgame slice in a compact file guarded by checksums, and reads them
 * back whole or a block at a time. encode_slice replaces values by small symbols, codes them in
 * blocks of BLOCK_POSITIONS and puts a header with the blocks' offsets and checksums in front.
 * decode_slice and SliceFile reverse this through the same two header readers and decode_block, so
 * a change of layout has to be made on both sides. Positions marked free are not stored
 * truthfully; load_slice works them out again with resolve_captures, which asks the slices that
 * the captures lead into. Until that has run, a decoded value at a free position is only filler.
 */
#include "host/egdb_file.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "board/legal_moves.h"
#include "host/egdb_probe.h"
#include "host/text_file.h"

namespace tavrin::host::egdb {
namespace {

constexpr char MAGIC[8] = {'T', 'V', 'R', 'N', 'E', 'G', 'D', 'B'};
constexpr uint32_t VERSION = 2;
// The sum of the fields encode_slice writes before the symbols: 8 magic, 4 version, 4 piece
// counts, 8 positions, 4 block size, 4 blocks, 8 data bytes, 4 coding and 4 symbol count. The
// offsets in read_fixed_header follow the same order.
constexpr size_t FIXED_HEADER = 48;
// More distinct values than any slice has: a table longer is no table of ours.
constexpr uint32_t MAX_SYMBOLS = 4096;
// Tied to MAX_SYMBOLS, as 2^12 = 4096; raising one without the other would leave symbols that
// packing cannot hold.
constexpr int MAX_WIDTH = 12;  // bits for a symbol below MAX_SYMBOLS
// The first byte of a block says how it is coded.
constexpr uint8_t RUNS = 0;           // varints of (run - 1) * symbols + symbol
// Lies above MAX_WIDTH, so that the tag cannot be taken for a packing width.
constexpr uint8_t BASE_THREE = 0x20;  // five symbols of three a byte
// 1 .. MAX_WIDTH: packed at that many bits a symbol, the lowest bits first.
// The encoder keeps the shorter coding, never longer than packed at 12 bits.
constexpr uint64_t MAX_BLOCK_BYTES = 1 + (MAX_WIDTH * BLOCK_POSITIONS + 7) / 8;

// Numbers are written byte by byte, the lowest first, so the file does not depend on the machine's
// byte order.
void put_u16(std::string& out, uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
}
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
}
void put_u64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
}
// Goes from the highest byte down: the bytes 1, 2 give 2, then 2 * 256 + 1 = 513. The cast to
// unsigned char keeps bytes of 128 and more from being sign-extended into the bits above. The
// caller makes sure that `size` bytes are there.
uint64_t get_le(std::string_view bytes, size_t at, int size) {
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}
// Seven bits a byte, the lowest first, with the top bit set while more follow: 300 becomes 172 (44
// + 128) and then 2.
void put_varint(std::string& out, uint32_t v) {
    for (; v >= 128; v >>= 7) out.push_back(static_cast<char>((v & 127) | 128));
    out.push_back(static_cast<char>(v));
}

// Rounds up, so a remainder gets a short block of its own: BLOCK_POSITIONS + 1 positions make two
// blocks, and no positions make none.
uint32_t block_count(uint64_t positions) {
    return static_cast<uint32_t>((positions + BLOCK_POSITIONS - 1) / BLOCK_POSITIONS);
}

// The positions in a block, full for all but perhaps the last. `block` must be below block_count,
// or the unsigned subtraction wraps.
size_t block_length(uint64_t positions, uint32_t block) {
    const uint64_t start = uint64_t{block} * BLOCK_POSITIONS;
    return static_cast<size_t>(positions - start < BLOCK_POSITIONS ? positions - start : BLOCK_POSITIONS);
}

// A block's symbols (indexes into the slice's table), `free` ones set to
// extend the run before them, the shorter of the codings.
std::string encode_block(std::vector<uint32_t> symbols, const std::vector<bool>& free, uint32_t symbol_count) {
    const size_t count = symbols.size();
    // The highest symbol that must be stored. Free positions do not count, since they later copy a
    // symbol already present.
    uint32_t top = 0;
    for (size_t i = 0; i < count; ++i)
        if (!free[i]) top = std::max(top, symbols[i]);
    // A free position takes the symbol before it, or at the start the first fixed one.
    size_t first_fixed = 0;
    while (first_fixed < count && free[first_fixed]) ++first_fixed;
    // When the whole block is free there is nothing to copy, and symbol 0 fills it as a single
    // run.
    uint32_t last = first_fixed < count ? symbols[first_fixed] : 0;
    for (size_t i = 0; i < count; ++i) {
        if (free[i]) symbols[i] = last;
        last = symbols[i];
    }
    // Each run is one number that holds both length and symbol. With 4 symbols, a run of 3 of
    // symbol 2 gives (3 - 1) * 4 + 2 = 10, which decode_block splits again into 10 / 4 = 2 further
    // positions and 10 % 4 = 2.
    std::string runs(1, static_cast<char>(RUNS));
    for (size_t i = 0; i < count;) {
        size_t end = i + 1;
        while (end < count && symbols[end] == symbols[i]) ++end;
        put_varint(runs, static_cast<uint32_t>(end - i - 1) * symbol_count + symbols[i]);
        i = end;
    }
    std::string packed;
    if (symbol_count <= 3) {
        packed.assign(1, static_cast<char>(BASE_THREE));
        for (size_t i = 0; i < count; i += 5) {
            uint32_t byte = 0;
            // Built from the last symbol back, so the first one ends up as the lowest digit and is
            // the first that decoding takes off: 2, 0, 1, 0, 0 gives 2 + 0 * 3 + 1 * 9 = 11. Five
            // digits reach 242 at most and fit a byte; a short last group just has fewer digits.
            for (size_t k = std::min(count, i + 5); k > i; --k) byte = byte * 3 + symbols[k - 1];
            packed.push_back(static_cast<char>(byte));
        }
    } else {
        // The width follows the highest symbol in this block, not the size of the table, so a
        // block of frequent values packs tighter: a top of 5 needs 3 bits, as 4 <= 5 < 8. It
        // starts at 1 because 0 is the tag of RUNS.
        int width = 1;
        while ((1u << width) <= top) ++width;
        packed.assign(1, static_cast<char>(width));
        uint32_t bits = 0;
        int held = 0;
        for (size_t i = 0; i < count; ++i) {
            // Fewer than 8 bits are left over from the symbol before, so with 12 more at most 19
            // are held and `bits` cannot overflow.
            bits |= symbols[i] << held;
            for (held += width; held >= 8; held -= 8, bits >>= 8) packed.push_back(static_cast<char>(bits & 255));
        }
        // The last bits go out in a byte filled up with zeros, which the rounded-up size in
        // decode_block counts on.
        if (held > 0) packed.push_back(static_cast<char>(bits & 255));
    }
    return runs.size() <= packed.size() ? runs : packed;
}

// Takes at most four bytes, 28 bits. False when the bytes end within a number or a fourth byte
// still announces another; `at` has then moved on already.
bool read_varint(std::string_view bytes, size_t& at, uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        if (at >= bytes.size()) return false;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        v |= static_cast<uint32_t>(byte & 127) << shift;
        if ((byte & 128) == 0) return true;
    }
    return false;
}

// Fills exactly `count` values or returns false, in which case some of them may be written
// already. Each coding has to use up its bytes exactly, and a symbol outside the table is refused
// before it is looked up. `symbols` must not be empty, since runs are divided by its size.
bool decode_block(std::string_view bytes, size_t count, const std::vector<Value>& symbols, Value* values) {
    if (bytes.empty()) return false;
    const auto tag = static_cast<unsigned char>(bytes[0]);
    const auto symbol_count = static_cast<uint32_t>(symbols.size());
    bytes.remove_prefix(1);
    if (tag == RUNS) {
        size_t filled = 0;
        for (size_t at = 0; at < bytes.size();) {
            uint32_t token = 0;
            if (!read_varint(bytes, at, token)) return false;
            const uint32_t run = token / symbol_count, symbol = token % symbol_count;
            // `run` is one less than the run's length, so equality is already one position too
            // many: with 3 positions left, a `run` of 2 fits and 3 does not.
            if (run >= count - filled) return false;
            for (uint32_t k = 0; k <= run; ++k) values[filled++] = symbols[symbol];
            if (filled == count && at != bytes.size()) return false;
        }
        return filled == count;
    }
    if (tag == BASE_THREE) {
        // The exact size is checked first, so the loop can read bytes[i / 5] without a check of
        // its own; 7 positions take (7 + 4) / 5 = 2 bytes.
        if (symbol_count > 3 || bytes.size() != (count + 4) / 5) return false;
        for (size_t i = 0; i < count; i += 5) {
            uint32_t byte = static_cast<unsigned char>(bytes[i / 5]);
            // Five base-three digits end at 3^5 - 1 = 242, so the encoder cannot have written a
            // larger byte.
            if (byte >= 243) return false;
            for (size_t k = i; k < std::min(count, i + 5); ++k, byte /= 3) {
                // With a table of one or two values, a digit of 2 can be coded but names no value.
                if (byte % 3 >= symbol_count) return false;
                values[k] = symbols[byte % 3];
            }
        }
        return true;
    }
    const int width = tag;
    // Any other tag is a packing width. With the size matching `count` symbols, the refill below
    // cannot run past the end.
    if (width < 1 || width > MAX_WIDTH || bytes.size() != (count * static_cast<size_t>(width) + 7) / 8) return false;
    uint32_t bits = 0;
    int held = 0;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        while (held < width) {
            bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at++])) << held;
            held += 8;
        }
        const uint32_t symbol = bits & ((1u << width) - 1);
        bits >>= width;
        held -= width;
        if (symbol >= symbol_count) return false;
        values[i] = symbols[symbol];
    }
    return true;
}

// What the fixed header says, with the positions of the later parts worked out from it. Filled by
// read_fixed_header and to be used only when that succeeds, as the sizes are checked there.
struct Header {
    uint64_t positions = 0;
    uint32_t blocks = 0;
    // The coded blocks alone, without the file's closing checksum.
    uint64_t data_bytes = 0;
    bool results_only = false;
    uint32_t symbol_count = 0;
    uint64_t table_start = 0;  // the blocks' offsets, after the symbols
    uint64_t data_start = 0;   // after the table and its checksum
};

// The fixed part of a header, checked against the slice it should hold.
bool read_fixed_header(std::string_view bytes, const Material& material, Header& header, std::string& error) {
    // Compared as views of 8 bytes, since the magic has no terminating zero.
    if (bytes.size() < FIXED_HEADER || std::string_view(bytes.data(), 8) != std::string_view(MAGIC, 8)) {
        error = "not a database file of this program";
        return false;
    }
    if (get_le(bytes, 8, 4) != VERSION) {
        error = "a database file of another version";
        return false;
    }
    // The slice is written in the file too, so a file under another slice's name is refused
    // instead of being read with the wrong index.
    const Material stored{static_cast<int>(get_le(bytes, 12, 1)), static_cast<int>(get_le(bytes, 13, 1)),
                          static_cast<int>(get_le(bytes, 14, 1)), static_cast<int>(get_le(bytes, 15, 1))};
    header.positions = get_le(bytes, 16, 8);
    header.blocks = static_cast<uint32_t>(get_le(bytes, 28, 4));
    header.data_bytes = get_le(bytes, 32, 8);
    const uint64_t coding = get_le(bytes, 40, 4);
    header.results_only = coding == 1;
    header.symbol_count = static_cast<uint32_t>(get_le(bytes, 44, 4));
    // The counts are compared with what the slice itself implies, not merely taken over. This also
    // bounds the table and data sizes that callers later allocate by, and rules out a symbol count
    // of zero, by which decode_block would divide.
    if (!(stored == material) || header.positions != slice_size(material) || get_le(bytes, 24, 4) != BLOCK_POSITIONS ||
        header.blocks != block_count(header.positions) || header.data_bytes > MAX_BLOCK_BYTES * header.blocks ||
        coding > 1 || header.symbol_count < 1 || header.symbol_count > MAX_SYMBOLS) {
        error = "the header does not describe slice " + slice_name(material);
        return false;
    }
    header.table_start = FIXED_HEADER + 2ull * header.symbol_count;
    // Each block has 8 bytes of offset and 8 of checksum. The two further eights are the closing
    // offset, one more than there are blocks, and the header's checksum.
    header.data_start = header.table_start + 16ull * header.blocks + 8 + 8;
    return true;
}

// The symbols and the table after the fixed header: offsets from the start
// of the data, rising, the last one the data's end. Each symbol is a value
// of the slice's coding, none twice.
bool read_table(std::string_view bytes, const Header& header, std::vector<Value>& symbols,
                std::vector<uint64_t>& offsets, std::vector<uint64_t>& sums, std::string& error) {
    // The end of what the header's checksum covers: everything from the first byte of the file
    // through the blocks' checksums. The checksum itself follows here, so `bytes` must start at
    // the beginning of the file.
    const size_t table_end = static_cast<size_t>(header.table_start) + 16 * static_cast<size_t>(header.blocks) + 8;
    if (bytes.size() < table_end + 8 || get_le(bytes, table_end, 8) != checksum(bytes.substr(0, table_end))) {
        error = "the header's checksum is wrong";
        return false;
    }
    symbols.assign(header.symbol_count, DRAW);
    for (uint32_t s = 0; s < header.symbol_count; ++s)
        symbols[s] = static_cast<Value>(get_le(bytes, FIXED_HEADER + 2 * size_t{s}, 2));
    // Sorted in a copy to bring equal values together; `symbols` has to keep the file's order,
    // because the blocks refer to its indexes.
    std::vector<Value> sorted = symbols;
    std::sort(sorted.begin(), sorted.end());
    bool sound = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    // result_only leaves a value unchanged when it is a draw or carries no distance. A file of
    // results must hold only such values, and one with distances must hold none of them but the
    // draw.
    for (const Value v : symbols) sound = sound && (result_only(v) == v) == (header.results_only || v == DRAW);
    if (!sound) {
        error = "the table of values is damaged";
        return false;
    }
    const auto table = static_cast<size_t>(header.table_start);
    offsets.assign(header.blocks + 1, 0);
    sums.assign(header.blocks, 0);
    for (uint32_t b = 0; b <= header.blocks; ++b) offsets[b] = get_le(bytes, table + 8 * size_t{b}, 8);
    for (uint32_t b = 0; b < header.blocks; ++b)
        sums[b] = get_le(bytes, table + 8 * (size_t{header.blocks} + 1 + b), 8);
    // The offsets must cover the data exactly and rise strictly, as even the smallest block has
    // its tag byte. After this, the difference of neighbouring offsets can be used as a length
    // without checking again.
    bool rising = offsets[0] == 0 && offsets[header.blocks] == header.data_bytes;
    for (uint32_t b = 0; rising && b < header.blocks; ++b)
        rising = offsets[b] < offsets[b + 1] && offsets[b + 1] - offsets[b] <= MAX_BLOCK_BYTES;
    if (!rising) error = "the table of blocks is damaged";
    return rising;
}

}  // namespace

// The 64-bit FNV-1a hash, a byte at a time with the multiplication wrapping. The cast matters:
// where char is signed, bytes from 128 up would otherwise change the upper bits as well and give a
// different sum.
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

// Applying it twice changes nothing more, which read_table relies on to tell the two kinds of
// value apart.
Value result_only(Value value) {
    if (value == DRAW) return DRAW;
    return is_win(value) ? WIN_NO_DISTANCE : LOSS_NO_DISTANCE;
}

// `values` must hold the whole slice in index order, or the position count will not match when
// read. `free` is either empty, when every value is stored, or as long as `values`. The value of a
// free position is lost, so only positions that resolve_captures restores may be marked.
std::string encode_slice(const Material& material, const std::vector<Value>& values, const std::vector<bool>& free,
                         bool results_only) {
    const auto stored = [&](size_t i) { return results_only ? result_only(values[i]) : values[i]; };
    const auto is_free = [&](size_t i) { return !free.empty() && free[i]; };
    // The table of values, the most frequent first, so that they get the
    // smallest symbols.
    std::vector<uint64_t> counts(size_t{MAX_VALUE} + 1, 0);
    // Counted after the distances are dropped, so that a file of results alone gets at most three
    // symbols and can be packed in base three.
    for (size_t i = 0; i < values.size(); ++i)
        if (!is_free(i)) ++counts[stored(i)];
    std::vector<std::pair<uint64_t, Value>> order;
    for (size_t v = 0; v < counts.size(); ++v)
        if (counts[v] != 0) order.emplace_back(counts[v], static_cast<Value>(v));
    // With nothing to store, the table still gets one entry, because the readers refuse an empty
    // one.
    if (order.empty()) order.emplace_back(0, DRAW);
    // Stable, so values of equal count stay in rising order and the same slice always gives the
    // same bytes.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<uint32_t> symbol_of(counts.size(), 0);
    for (size_t s = 0; s < order.size(); ++s) symbol_of[order[s].second] = static_cast<uint32_t>(s);
    const auto symbol_count = static_cast<uint32_t>(order.size());

    const uint32_t blocks = block_count(values.size());
    std::vector<std::string> coded(blocks);
    uint64_t data_bytes = 0;
    std::vector<uint32_t> symbols;
    std::vector<bool> block_free;
    for (uint32_t b = 0; b < blocks; ++b) {
        const size_t start = size_t{b} * BLOCK_POSITIONS, length = block_length(values.size(), b);
        symbols.assign(length, 0);
        block_free.assign(length, false);
        for (size_t k = 0; k < length; ++k) {
            block_free[k] = is_free(start + k);
            // Free positions keep symbol 0 for now; encode_block replaces it.
            if (!block_free[k]) symbols[k] = symbol_of[stored(start + k)];
        }
        coded[b] = encode_block(symbols, block_free, symbol_count);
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
    put_u32(out, results_only ? 1 : 0);
    put_u32(out, symbol_count);
    for (const auto& entry : order) put_u16(out, entry.second);
    uint64_t offset = 0;
    // Offsets count from the start of the data and include the end: blocks of 10 and 7 bytes give
    // 0, 10, 17.
    put_u64(out, 0);
    for (const std::string& block : coded) put_u64(out, offset += block.size());
    for (const std::string& block : coded) put_u64(out, checksum(block));
    // Taken over all that is written so far, so the header can be checked without the data, as
    // SliceFile::open does.
    put_u64(out, checksum(out));
    for (const std::string& block : coded) out += block;
    // Covers the header, its checksum and the data; decode_slice checks it over everything but the
    // last 8 bytes.
    put_u64(out, checksum(out));
    return out;
}

// Checks from the outside in: fixed header, file size, table, whole file, then each block, so no
// offset is followed before it is known to lie within `bytes`. `values` may be partly filled when
// a block fails. Free positions come back as filler.
bool decode_slice(std::string_view bytes, const Material& material, std::vector<Value>& values, bool& results_only,
                  std::string& error) {
    Header header;
    std::vector<Value> symbols;
    std::vector<uint64_t> offsets, sums;
    if (!read_fixed_header(bytes, material, header, error)) return false;
    if (bytes.size() != header.data_start + header.data_bytes + 8) {
        error = "the file is " + std::to_string(bytes.size()) + " bytes, not the " +
                std::to_string(header.data_start + header.data_bytes + 8) + " its header gives";
        return false;
    }
    if (!read_table(bytes, header, symbols, offsets, sums, error)) return false;
    if (get_le(bytes, bytes.size() - 8, 8) != checksum(bytes.substr(0, bytes.size() - 8))) {
        error = "the file's checksum is wrong";
        return false;
    }
    results_only = header.results_only;
    values.assign(static_cast<size_t>(header.positions), DRAW);
    for (uint32_t b = 0; b < header.blocks; ++b) {
        const std::string_view block = bytes.substr(static_cast<size_t>(header.data_start + offsets[b]),
                                                    static_cast<size_t>(offsets[b + 1] - offsets[b]));
        if (checksum(block) != sums[b] || !decode_block(block, block_length(header.positions, b), symbols,
                                                        values.data() + size_t{b} * BLOCK_POSITIONS)) {
            error = "block " + std::to_string(b) + " is damaged";
            return false;
        }
    }
    return true;
}

bool decode_slice(std::string_view bytes, const Material& material, std::vector<Value>& values, std::string& error) {
    bool results_only = false;
    return decode_slice(bytes, material, values, results_only, error);
}

// Looks at the first move alone, which is enough as long as the generator lists nothing but
// captures whenever there is one. A side without moves does not have to capture. `list` and
// `count` are filled either way, for value_from_captures to use.
bool must_capture(const PieceSets& sets, int side, MoveList& list, int& count) {
    count = generate_legal_moves(sets, list, side);
    return count > 0 && capture_count(list[0]) > 0;
}

// Finds a position's value from its captures, as the values after them are seen by the opponent: a
// loss there is a win here. False when `lower` cannot give a value, with `value` left alone.
bool value_from_captures(const PieceSets& sets, int side, const MoveList& list, int count, bool results_only,
                         const LowerValue& lower, Value& value) {
    int shortest_loss = INT_MAX, longest_win = -1;
    bool draw = false, loss_without = false, win_without = false;
    for (int i = 0; i < count; ++i) {
        const PieceSets after = sets_after_move(sets, list[i]);
        // An opponent with no pieces left has lost in 0 plies. That is settled here, as there is
        // no slice of one side alone to ask.
        Value v = value_of_plies(0);
        if (side_pieces(after, opponent(side)) != 0 && !lower(after, opponent(side), v)) return false;
        if (v == DRAW) draw = true;
        else if (!has_distance(v)) (is_loss(v) ? loss_without : win_without) = true;
        else if (is_loss(v)) shortest_loss = std::min(shortest_loss, plies_of(v));
        else longest_win = std::max(longest_win, plies_of(v));
    }
    // The best result comes first: a win, then a draw, then a loss. Wins take the quickest way and
    // losses the slowest, each a ply longer than after the capture: opponent losses in 2 and 4
    // give 3, while opponent wins in 3 and 5 and nothing better give 6. One deciding value without
    // a distance leaves the result without one, since the shortest or longest is then unknown.
    if (loss_without) value = WIN_NO_DISTANCE;
    else if (shortest_loss != INT_MAX) value = value_of_plies(shortest_loss + 1);
    else if (draw) value = DRAW;
    else if (win_without) value = LOSS_NO_DISTANCE;
    else value = value_of_plies(longest_win + 1);
    if (results_only) value = result_only(value);
    return true;
}

// Replaces the value of each position whose side must capture, whatever was stored there, which
// clears the filler of free positions. A capture takes a piece off, so `lower` is only asked for
// slices with fewer pieces. On failure the values before that index are already replaced.
bool resolve_captures(const Material& material, std::vector<Value>& values, bool results_only,
                      const LowerValue& lower) {
    MoveList list;
    for (uint64_t index = 0; index < values.size(); ++index) {
        int side = WHITE, count = 0;
        const PieceSets sets = position_at(material, index, side);
        if (must_capture(sets, side, list, count) &&
            !value_from_captures(sets, side, list, count, results_only, lower, values[index]))
            return false;
    }
    return true;
}

bool write_slice(const std::string& folder, const Material& material, const std::vector<Value>& values,
                 const std::vector<bool>& free, bool results_only, std::string& error) {
    return replace_text_file(slice_path(folder, material), encode_slice(material, values, free, results_only), error);
}

// Decoding and resolving belong together: between the two steps `values` still holds filler. The
// error is given the path here, as decode_slice knows only bytes.
bool load_slice(const std::string& folder, const Material& material, std::vector<Value>& values,
                const LowerValue& lower, std::string& error) {
    const std::string path = slice_path(folder, material);
    std::string bytes;
    if (!read_text_file(path, bytes, error)) return false;
    bool results_only = false;
    if (!decode_slice(bytes, material, values, results_only, error)) {
        error = path + ": " + error;
        return false;
    }
    if (!resolve_captures(material, values, results_only, lower)) {
        error = path + ": a capture leads into a slice that cannot be read";
        return false;
    }
    return true;
}

// Reads the smaller slices from the same folder through a Database that lives for this call only.
// The reason a probe failed is kept apart in `lower_error` and added to the message at the end.
bool load_slice(const std::string& folder, const Material& material, std::vector<Value>& values, std::string& error) {
    Database lower_slices(folder, 4096);
    std::string lower_error;
    const LowerValue lower = [&](const PieceSets& sets, int side, Value& v) {
        return lower_slices.probe(sets, side, v, lower_error);
    };
    if (load_slice(folder, material, values, lower, error)) return true;
    if (!lower_error.empty()) error += ": " + lower_error;
    return false;
}

// Reads the header and tables and leaves the data on disk. The checksum of the whole file is not
// compared, as that would mean reading all of it; read_block checks each block by its own sum
// instead.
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
    // Compared before the tables are read, so a file cut short is refused at once and not at some
    // later block.
    if (size != header.data_start + header.data_bytes + 8) {
        error = path + ": the file's size is wrong";
        return false;
    }
    std::string head(static_cast<size_t>(header.data_start), '\0');
    // Back to the start, because the header's checksum also covers the fixed part read before.
    file_.seekg(0);
    if (!file_.read(head.data(), static_cast<std::streamsize>(head.size())) ||
        !read_table(head, header, symbols_, offsets_, sums_, error)) {
        error = path + ": " + (error.empty() ? std::string("cannot read the header") : error);
        return false;
    }
    positions_ = header.positions;
    blocks_ = header.blocks;
    data_start_ = header.data_start;
    results_only_ = header.results_only;
    return true;
}

// Reads one block into `values`, resized to the block's length, which is shorter for a last
// partial block. Free positions hold filler, so the caller has to work out captures itself, as
// value_from_captures does. Calls share the one stream and its position and must not overlap on
// the same object.
bool SliceFile::read_block(uint32_t block, std::vector<Value>& values, std::string& error) {
    if (block >= blocks_) {
        error = path_ + ": no block " + std::to_string(block);
        return false;
    }
    std::string bytes(static_cast<size_t>(offsets_[block + 1] - offsets_[block]), '\0');
    // A read that failed earlier leaves the stream in a failed state, in which the seek and all
    // later reads would fail too.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(data_start_ + offsets_[block]));
    values.assign(block_length(positions_, block), DRAW);
    // The checksum is compared before decoding, so damaged bytes do not reach decode_block unless
    // their sum happens to match.
    if (!file_.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || checksum(bytes) != sums_[block] ||
        !decode_block(bytes, values.size(), symbols_, values.data())) {
        error = path_ + ": block " + std::to_string(block) + " is damaged";
        return false;
    }
    return true;
}

}  // namespace tavrin::host::egdb
