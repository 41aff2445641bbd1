// Positions and moves from text for the host's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/notation.h"
#include "host/position_text.h"

namespace tavrin::host {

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
