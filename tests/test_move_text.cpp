// Moves as the command-line host prints them.
#include <gtest/gtest.h>

#include <string>

#include "board/perft.h"
#include "host/move_text.h"
#include "host/position_text.h"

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
    {"W:W10:B1", 0, "10- 6", "d6-c7"},
    // Round a ring of four men and back to the origin.
    {"B:W15,16,23,24:B11", 0, "11x11", "f6:h4:f2:d4:f6"},
    {"B:W15,16,23,24:B11", 1, "11x11", "f6:d4:f2:h4:f6"},
};

TEST(MoveText, NumbersAndAlgebraicSquares) {
    for (const TextCase& c : TEXT_CASES) {
        SCOPED_TRACE(c.fen);
        Position position;
        std::string error;
        ASSERT_TRUE(parse_fen(c.fen, position, error)) << error;
        MoveList list;
        ASSERT_GT(generate_legal_moves(position.board, list, position.side), c.index);
        EXPECT_EQ(numeric_move(list[c.index]), c.numeric);
        EXPECT_EQ(algebraic_move(list[c.index]), c.algebraic);
    }
}

}  // namespace
}  // namespace tavrin::host
