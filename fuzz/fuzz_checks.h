// What the fuzz targets hold the engine to, and how they report a breach.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "fuzz_input.h"

// A breach aborts, so that libFuzzer keeps the input that caused it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace tavrin::fuzz {

// The positions the exports must accept: every playable square empty or one
// of the four piece codes, at most 12 pieces a side, and side 1 or 2.
inline bool is_valid_position(const int board[8][8], int side) {
    if (side != 1 && side != 2) return false;
    int pieces[3] = {0, 0, 0};
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            if (!is_playable_square(x, y)) continue;
            const int v = board[x][y];
            if (v != 0 && v != 5 && v != 6 && v != 9 && v != 10) return false;
            if (v != 0) ++pieces[v & 3];
        }
    return pieces[1] <= 12 && pieces[2] <= 12;
}

// The host's board and record for one call, each in memory of exactly its
// size so that any stray access is caught by the address sanitizer, with the
// copies to compare against afterwards.
struct HostMemory {
    explicit HostMemory(const int values[8][8]) : board(new int[8][8]), record(new HostMove) {
        std::memcpy(board, values, sizeof(int[8][8]));
        std::memset(record, 0x5C, sizeof *record);
        untouched = *record;
        buffer_before = host_move_buffer;
    }
    ~HostMemory() {
        delete record;
        delete[] board;
    }
    HostMemory(const HostMemory&) = delete;
    HostMemory& operator=(const HostMemory&) = delete;

    int (*board)[8];
    HostMove* record;
    HostMove untouched;      // the record as the host left it
    HostMove buffer_before;  // the engine's record buffer before the call
};

inline bool same_record(const HostMove& a, const HostMove& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same move: its ends, pieces, captures and landing squares.
inline bool same_move(const Move& a, const Move& b) {
    if (a.length != b.length || a.from != b.from || a.to != b.to) return false;
    for (int k = 0; k < capture_count(a); ++k)
        if (a.captured[k] != b.captured[k] || a.path[k] != b.path[k]) return false;
    return true;
}

// Guard bytes after a host text buffer: the engine must never reach them.
inline constexpr int GUARD_BYTES = 64;
inline constexpr unsigned char GUARD = 0xA5;

inline bool guard_intact(const char* buffer, int used_size) {
    for (int i = 0; i < GUARD_BYTES; ++i)
        if (static_cast<unsigned char>(buffer[used_size + i]) != GUARD) return false;
    return true;
}

inline bool has_nul_within(const char* buffer, int size) {
    for (int i = 0; i < size; ++i)
        if (buffer[i] == '\0') return true;
    return false;
}

}  // namespace tavrin::fuzz
