// Moves as every host command, move list and record writes them: numbers
// without the engine's padding, a capture through every landing square; and
// moves as an engine names them, read back by its rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/game.h"
#include "host/notation.h"
#include "host/status_line.h"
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

TEST(Notation, EngineMovesAreTheLegalMovesTheyName) {
    const Position start = position_of(START_FEN);
    Move move;
    ASSERT_TRUE(engine_move(start, "22-18", move));
    EXPECT_EQ(move_text(move, true), "c3-d4");
    EXPECT_FALSE(engine_move(start, "22-15", move));
    EXPECT_FALSE(engine_move(start, "nonsense", move));
    ASSERT_TRUE(engine_move(position_of("W:WK29:B18,19"), "29x28", move));
    EXPECT_EQ(move_text(move, false), "29x15x28");
    // The variation as far as it is legal: 30-26 is no move of Black's.
    std::vector<std::string> texts;
    for (const Move& m : engine_line(start, variation_moves("22-18 11-15 18x11 30-26")))
        texts.push_back(move_text(m, true));
    EXPECT_EQ(texts, (std::vector<std::string>{"c3-d4", "f6-e5", "d4:f6"}));
}

// Two legal moves with the same two squares. The engine's text means the
// last in generation order, the one its variation goes on from; a record's
// text of two squares is one move only when both routes leave the same
// position, and then it is the first.
struct TieCase {
    const char* fen;
    std::vector<std::string> texts;   // as the engine or a record writes them
    std::vector<std::string> engine;  // engine_line's moves
    std::vector<std::string> record;  // record_line's moves
};

const TieCase TIE_CASES[] = {
    {LOOP, {"22x22"}, {"22x15x6x13x22"}, {"22x13x6x15x22"}},
    {FORK, {"11x31", "18-22"}, {"11x2x13x31", "18-22"}, {}},
    // e7 is still there only after f6:c3:e1.
    {FORK, {"11x31", "7-11"}, {"11x2x13x31"}, {}},
    // The whole path names one capture by either rule.
    {FORK, {"11x22x31", "7-11"}, {}, {"11x22x31", "7-11"}},
};

TEST(Notation, AnEnginesTwoSquaresNameTheLastLegalMoveWithThem) {
    for (const TieCase& c : TIE_CASES) {
        SCOPED_TRACE(c.fen + (" " + c.texts[0]));
        const Position position = position_of(c.fen);
        EXPECT_EQ(line_texts(position, engine_line(position, c.texts), false), c.engine);
        EXPECT_EQ(line_texts(position, record_line(position, c.texts), false), c.record);
        Move move;
        EXPECT_EQ(engine_move(position, c.texts[0], move), !c.engine.empty());
        if (!c.engine.empty()) {
            EXPECT_EQ(move_text(move, false), c.engine[0]);
        }
    }
}

}  // namespace
}  // namespace tavrin::host
