// Moves as every host command, move list and record writes them: numbers
// without the engine's padding, a capture through every landing square.
#include <gtest/gtest.h>

#include <string>

#include "host/game.h"
#include "host/notation.h"
#include "host_test_support.h"

namespace tavrin::host {
namespace {

struct TextCase {
    const char* fen;
    int index;  // in generation order
    const char* numeric;
    const char* algebraic;
};

const TextCase TEXT_CASES[] = {
    {START_FEN, 0, "24-19", "g3-f4"},
    {START_FEN, 6, "21-17", "a3-b4"},
    {"W:W10:B1", 0, "10-6", "d6-c7"},
    {"W:W22:B18", 0, "22x15", "c3:e5"},
    {"W:WK29:B18,19", 1, "29x15x28", "a1:e5:h2"},
    // Round a ring of four men and back to the origin.
    {"B:W15,16,23,24:B11", 0, "11x20x27x18x11", "f6:h4:f2:d4:f6"},
    {"B:W15,16,23,24:B11", 1, "11x18x27x20x11", "f6:d4:f2:h4:f6"},
};

TEST(Notation, NumbersAndAlgebraicSquaresThroughEveryLanding) {
    for (const TextCase& c : TEXT_CASES) {
        SCOPED_TRACE(c.fen);
        const Position position = position_of(c.fen);
        MoveList list;
        ASSERT_GT(legal_moves(position, list), c.index);
        const Move& move = list[c.index];
        EXPECT_EQ(move_text(move, false), c.numeric);
        EXPECT_EQ(move_text(move, true), c.algebraic);
        EXPECT_EQ(record_move_text(position, move, true), c.algebraic);
        // What is written reads back as the same move.
        for (const bool algebraic : {false, true})
            EXPECT_EQ(move_text(entered(position, move_text(move, algebraic)), true), c.algebraic);
    }
}

TEST(Notation, DescribesTheMoveWhole) {
    EXPECT_EQ(describe_move(entered(position_of("W:W10:B7,14"), "d6:b4")), "d6:b4 (10x17), takes c5");
    EXPECT_EQ(describe_move(entered(position_of("W:W10:B7"), "d6:f8")), "d6:f8 (10x3), takes e7, crowned");
    EXPECT_EQ(describe_move(entered(position_of("W:W7:B"), "e7-d8")), "e7-d8 (7-2), crowned");
}

}  // namespace
}  // namespace tavrin::host
