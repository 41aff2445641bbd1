// Positions and moves from text for the host's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/notation.h"
#include "host/position_text.h"

namespace tavrin::host {

// A white man on c3 can take d4, d6, b6 and b4 round a loop either way, and
// ends where it started: two routes with the same two ends, which take the
// same pieces and leave the same position, and so are one move. In
// generation order c3:a5:c7:e5:c3 (22x13x6x15x22), then c3:e5:c7:a5:c3.
constexpr const char* LOOP = "W:W22:B18,10,9,17";
// Two captures of the king on f6 that end on e1 and take different pieces:
// f6:c3:e1 (11x22x31), then f6:d8:a5:e1 (11x2x13x31) in generation order.
// Only after the second may Black play d4-c3 (18-22).
constexpr const char* FORK = "W:WK11,K20:B6,7,K14,16,18,26";

inline Position position_of(const char* fen) {
    Position position;
    std::string error;
    EXPECT_TRUE(parse_fen(fen, position, error)) << fen << ": " << error;
    return position;
}

// The legal move of `position` that `text` names, as a person would type it.
inline Move entered(const Position& position, const std::string& text) {
    MoveEntry entry;
    Move move{};
    std::string error;
    EXPECT_TRUE(parse_move_entry(text, entry, error)) << text << ": " << error;
    EXPECT_TRUE(find_entered_move(entry, position, move, error)) << text << ": " << error;
    return move;
}

}  // namespace tavrin::host
