// How the fuzz targets read their input bytes, shared with the seed writer so
// that the seed corpus decodes to the positions it was made from.
//
// A host position is a flags byte, the 64 board elements and the side. With
// RAW_BOARD each element is a 32-bit int taken as it comes; otherwise one
// byte each, mapped on the playable squares to a piece code (mostly valid,
// sometimes the byte itself) and taken as it is on the other squares. With
// RAW_SIDE the side is a 32-bit int, otherwise one byte picks WHITE or BLACK.
// Bytes past the end of the input read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tavrin::fuzz {

enum : uint8_t {
    RAW_BOARD = 1,
    RAW_SIDE = 2,
    RAW_SQUARES = 4,   // islegal: from and to as 32-bit ints
    STOP_PRESET = 8,   // getmove: the stop flag is raised before the call
    STOP_THREAD = 16,  // getmove: another thread raises it after a delay
    RAW_BUDGET = 32,   // getmove: the budget as a raw double (only with a stop)
    SET_HASH = 64,     // getmove: a hash size is set before the call
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    int32_t int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(value);
    }
    double real() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(byte()) << (8 * i);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Byte values of the compact board form: index (byte % 8) into this table,
// where -1 stands for the byte itself (almost always an invalid value).
inline constexpr int COMPACT_CODES[8] = {0, 0, 0, 5, 6, 9, 10, -1};

inline bool is_playable_square(int x, int y) { return (x + y) % 2 == 0; }

struct HostPosition {
    uint8_t flags;
    int board[8][8];
    int side;
};

inline HostPosition read_host_position(ByteReader& in) {
    HostPosition p{};
    p.flags = in.byte();
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            if (p.flags & RAW_BOARD) {
                p.board[x][y] = in.int32();
                continue;
            }
            const uint8_t b = in.byte();
            const int code = COMPACT_CODES[b % 8];
            p.board[x][y] = !is_playable_square(x, y) || code < 0 ? b : code;
        }
    p.side = p.flags & RAW_SIDE ? in.int32() : 1 + (in.byte() & 1);
    return p;
}

// The compact byte of a valid piece code (0, 5, 6, 9 or 10).
inline uint8_t compact_byte(int code) {
    for (uint8_t b = 2; b < 7; ++b)
        if (COMPACT_CODES[b] == code) return b;
    return 0;
}

// A valid position in the compact form, flags first, as read_host_position
// reads it back.
inline std::string write_host_position(uint8_t flags, const int board[8][8], int side) {
    std::string bytes(1, static_cast<char>(flags));
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) bytes += static_cast<char>(compact_byte(board[x][y]));
    bytes += static_cast<char>(side - 1);
    return bytes;
}

// Piece codes of the capture generator's input: cell byte % 5.
inline constexpr int CELL_CODES[5] = {16, 5, 6, 9, 10};

}  // namespace tavrin::fuzz
