// Positions and squares as the command line reads and writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host_exchange.h"
#include "host/position_text.h"

namespace tavrin::host {
namespace {

// Checks that squares and positions survive the trip between text and board, and that bad text is
// refused with a message. Most tests walk a table of cases: a FEN goes through parse_fen into a
// Position, squares_of flattens that board to 32 characters through at_square, and the result is
// compared with a string written by hand. Refusals are checked from the other side, by planting
// odd values in the outputs beforehand and finding them unchanged. parse_game_fen is held to the
// same syntax and to further rules on which boards a game can reach. The tests share no state, so
// their order does not matter.
int at_square(const Position& position, int square) { return position.board[square_to_cell(square)]; }

// The pieces of a position as a string of 32 characters, square 1 first:
// w/b men, W/B kings, '.' empty.
std::string squares_of(const Position& position) {
    std::string text;
    for (int square = 1; square <= 32; ++square) {
        switch (at_square(position, square)) {
            case WHITE_MAN: text += 'w'; break;
            case BLACK_MAN: text += 'b'; break;
            case WHITE_KING: text += 'W'; break;
            case BLACK_KING: text += 'B'; break;
            case EMPTY: text += '.'; break;
            // A cell holding none of the five codes still adds one character. The string stays 32
            // long and later squares keep their places in a failed comparison.
            default: text += '?'; break;
        }
    }
    return text;
}

// Zero is the answer for text that names no playable square. Numbers run in rows of four from the
// eighth rank down: b8 is 1, a7 is 5, and d4, second in the row that starts with b4 at 17, is 18.
// The light squares a2 and h1 give 0. Nothing is trimmed or normalised except the case of the
// letter, so "5 ", "+5" and "001" are refused.
TEST(SquareNames, NumbersAndAlgebraic) {
    const struct {
        const char* text;
        int square;
    } cases[] = {
        {"1", 1},   {"32", 32}, {"9", 9},   {"29", 29}, {"a1", 29}, {"c1", 30}, {"e1", 31}, {"g1", 32},
        {"h8", 4},  {"b8", 1},  {"h2", 28}, {"a7", 5},  {"d4", 18}, {"c3", 22}, {"0", 0},   {"33", 0},
        {"99", 0},  {"-1", 0},  {"", 0},    {"a2", 0},  {"h1", 0},  {"i1", 0},  {"a9", 0},  {"a0", 0},
        {"A1", 29}, {"H8", 4},  {"1a", 0},  {"001", 0}, {"+5", 0},  {"5 ", 0},
    };
    // The quotes in the message make the empty text and the trailing blank of "5 " visible when a
    // case fails.
    for (const auto& c : cases) EXPECT_EQ(parse_square(c.text), c.square) << '"' << c.text << '"';
    // Both spellings of a square must lead back to it, which also proves that no two squares share
    // a name.
    for (int square = 1; square <= 32; ++square) {
        EXPECT_EQ(parse_square(square_name(square)), square);
        EXPECT_EQ(parse_square(std::to_string(square)), square);
    }
    EXPECT_EQ(square_name(29), "a1");
    EXPECT_EQ(square_name(4), "h8");
    // A number just outside 1 to 32 prints as a question mark, which is no square's name.
    EXPECT_EQ(square_name(0), "?");
    EXPECT_EQ(square_name(33), "?");
}

// The letter that opens a list decides its colour, so Black's list may come first. A K before a
// range crowns the whole range: K30-32 puts kings on 30, 31 and 32, and BK9-10 two black ones on 9
// and 10. A tag around the FEN, a final full stop and an empty list are accepted as well.
TEST(Fen, ParsesPositions) {
    const struct {
        const char* fen;
        int side;
        const char* squares;  // square 1 to 32
    } cases[] = {
        {START_FEN, WHITE, "bbbbbbbbbbbb........wwwwwwwwwwww"},
        {"B:W21,22,K29:B1,2,K5", BLACK, "bb..B...............ww......W..."},
        {"W:B1,2,K5:W21,22,K29", WHITE, "bb..B...............ww......W..."},
        {"W:W1-3,K30-32:BK9-10", WHITE, "www.....BB...................WWW"},
        {"W:Wa1,Kg1:Bh8,Kb8", WHITE, "B..b........................w..W"},
        {"W:W:B", WHITE, "................................"},
        {"  W:W21:B12.\n", WHITE, "...........b........w..........."},
        {"[FEN \"B:W21:B12\"]", BLACK, "...........b........w..........."},
        // Lower case, and blanks after (and before) the colons and commas.
        {"w:w21:b1", WHITE, "b...................w..........."},
        {"b:wk21,c3:bK1", BLACK, "B...................Ww.........."},
        {"W: W21, 22, K29 : B1, 2,K5", WHITE, "bb..B...............ww......W..."},
        {"W:W 21:B1", WHITE, "b...................w..........."},
        {"W:WA1,Kg1:BH8", WHITE, "...b........................w..W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Position position{};
        std::string error;
        // ASSERT leaves the test at once on a refusal, since the checks below would otherwise
        // judge a board that was not read.
        ASSERT_TRUE(parse_fen(c.fen, position, error)) << error;
        EXPECT_EQ(position.side, c.side);
        EXPECT_EQ(squares_of(position), c.squares);
        // squares_of looks at the 32 playable squares alone, so the border and the light squares
        // of the board array need this check of their own.
        for (int cell = 0; cell < BOARD_CELLS; ++cell) {
            if (!is_playable_cell(cell)) {
                EXPECT_EQ(position.board[cell], OFF_BOARD) << cell;
            }
        }
    }
}

TEST(Fen, RepeatsAtMostALineOfTheText) {
    Position position;
    std::string error;
    EXPECT_FALSE(parse_fen("W:W" + std::string(100000, '9') + ":B1", position, error));
    // The quoted text is cut to 60 characters with dots after it, which keeps the message short
    // however long the input is. The colour letter W is not part of the quoted square.
    EXPECT_EQ(error, "bad square '" + std::string(60, '9') + "...'");
    EXPECT_FALSE(parse_fen(std::string(5000, 'X') + ":W1:B2", position, error));
    EXPECT_EQ(error, "side to move must be W or B, not '" + std::string(60, 'X') + "...'");
}

TEST(Fen, RefusesMalformedText) {
    // Beside the wrong separators and missing lists, these cover a square given twice, within one
    // list or across both (21,21 and W21:B21), a range running backwards (5-1), a range leaving
    // the board (1-33), and a blank inside a number or between K and its square.
    const char* bad[] = {
        "",
        "W",
        "W:W21",
        "X:W21:B1",
        "WB:W21:B1",
        "W:W21:B1:B2",
        "W:B1:B2",
        "W:W1:W2",
        "W:X21:B1",
        "W:W0:B1",
        "W:W33:B1",
        "W:Wa2:B1",
        "W:W21,,22:B1",
        "W:W21,21:B1",
        "W:W21:B21",
        "W:W5-1:B1",
        "W:W1-33:B2",
        "W:W-3:B1",
        "W:W2 1:B1",
        "W:WK 21:B1",
        "W:W21;22:B1",
        "[FEN \"W:W21:B1",
    };
    for (const char* fen : bad) {
        Position position{};
        // No parsed text gives 77 as a side. Finding it afterwards shows that a refused FEN did
        // not overwrite the caller's side to move.
        position.side = 77;
        std::string error;
        EXPECT_FALSE(parse_fen(fen, position, error)) << '"' << fen << '"';
        EXPECT_FALSE(error.empty()) << '"' << fen << '"';
        // The message has to fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(position.side, 77) << "position changed by \"" << fen << '"';
    }
}

// These texts come back letter for letter because they are already in the printed form: White's
// list first, squares as rising numbers, K before each king, and a bare colour letter for a side
// without pieces.
TEST(Fen, PrintsWhatItParses) {
    for (const char* fen : {START_FEN, "B:W21,22,K29:B1,2,K5", "W:WK1,K32:B", "B:W:B"}) {
        Position position{};
        std::string error;
        ASSERT_TRUE(parse_fen(fen, position, error)) << error;
        EXPECT_EQ(to_fen(position), fen);
    }
    Position position{};
    std::string error;
    ASSERT_TRUE(parse_fen("W:W1-3,Ka1:Bh8", position, error));
    // Ranges are written out and algebraic names become numbers, so 1-3 prints as 1,2,3, a1 as 29
    // and h8 as 4.
    EXPECT_EQ(to_fen(position), "W:W1,2,3,K29:B4");
}

// lidraughts writes the half-move clock and the move number after the lists.
TEST(Fen, ReadsTheFieldsAfterThePieceLists) {
    const struct {
        const char* fen;
        const char* squares;  // square 1 to 32
        int halfmove_clock;
        int move_number;
    } cases[] = {
        {"W:W21,22:B1,2:H0:F1", "bb..................ww..........", 0, 1},
        {"W:W21,22:B1,2:F12:H3", "bb..................ww..........", 3, 12},
        {"W:B1,2:W21,22:F99999:H00", "bb..................ww..........", 0, 99999},
        {"W:W21:B1:F7", "b...................w...........", -1, 7},
        {"W:W21:B1:H4", "b...................w...........", 4, -1},
        {"W:W21:B1", "b...................w...........", -1, -1},
        {"W:Wa3,c3,Kg1:Bb8,d8:H0:F1", "bb..................ww.........W", 0, 1},
        {"W:Wa3,c3,Kg1:Bb8,d8:F40:H2", "bb..................ww.........W", 2, 40},
        {"w:w21:b1:h5:f9", "b...................w...........", 5, 9},
        {"W: W21 : B1 : H 5 : F 9 ", "b...................w...........", 5, 9},
        {"[FEN \"W:W21:B1:H0:F1\"]", "b...................w...........", 0, 1},
        {"W:W21:B1:H0:F1.\n", "b...................w...........", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Position position{};
        // Starting from 77 proves that an absent field is written as -1 and not merely left alone.
        FenExtras extras{77, 77};
        std::string error;
        ASSERT_TRUE(parse_fen(c.fen, position, extras, error)) << error;
        EXPECT_EQ(position.side, WHITE);
        EXPECT_EQ(squares_of(position), c.squares);
        EXPECT_EQ(extras.halfmove_clock, c.halfmove_clock);
        EXPECT_EQ(extras.move_number, c.move_number);
        // The fields leave the position as the lists alone give it.
        Position plain{};
        // The overload without extras must accept the same text, even though it has nowhere to
        // return the two numbers.
        ASSERT_TRUE(parse_fen(c.fen, plain, error)) << error;
        EXPECT_EQ(plain.board, position.board);
        EXPECT_EQ(to_fen(plain), to_fen(position));
        FenExtras game_extras;
        ASSERT_TRUE(parse_game_fen(c.fen, plain, game_extras, error)) << error;
        EXPECT_EQ(game_extras.halfmove_clock, c.halfmove_clock);
        EXPECT_EQ(game_extras.move_number, c.move_number);
    }
    // The start position as lidraughts writes it.
    Position position{};
    FenExtras extras;
    std::string error;
    ASSERT_TRUE(parse_game_fen(std::string(START_FEN) + ":H0:F1", position, extras, error)) << error;
    // to_fen sees the position alone, so the clock and the move number do not come back.
    EXPECT_EQ(to_fen(position), START_FEN);
}

// The clock may be 0 but the move number starts at 1. A further W or B field counts as a third
// piece list even after H0, while H before the lists is taken for a misplaced list.
TEST(Fen, RefusesBadFieldsAfterThePieceLists) {
    const struct {
        const char* fen;
        const char* reason;  // part of the message
    } cases[] = {
        {"W:W21:B1:H", "bad half-move clock 'H': expected H and a number from 0 to 99999, e.g. H0"},
        {"W:W21:B1:Hx", "bad half-move clock 'Hx'"},
        {"W:W21:B1:H-1", "bad half-move clock 'H-1'"},
        {"W:W21:B1:H1 2", "bad half-move clock 'H1 2'"},
        {"W:W21:B1:H0:F0", "bad move number 'F0': expected F and a number from 1 to 99999, e.g. F1"},
        {"W:W21:B1:F100000", "bad move number 'F100000'"},
        {"W:W21:B1:F+3", "bad move number 'F+3'"},
        {"W:W21:B1:F1:F2", "the move number is given twice"},
        {"W:W21:B1:H0:F1:H0", "the half-move clock is given twice"},
        {"W:W21:B1:", "the FEN ends in ':' with nothing after it: drop the last ':'"},
        {"W:W21:B1:H0:", "the FEN ends in ':' with nothing after it"},
        {"W:W21:B1::H0", "empty field between two ':' after the piece lists"},
        {"W:WK21,K:B1", "'K' without its square in White's pieces: a king is K and its square, e.g. K21"},
        {"W:W21:BK", "'K' without its square in Black's pieces"},
        {"W:W21:B1,k ", "'K' without its square in Black's pieces"},
        {"W:W21:B1:X5", "unknown field 'X5' after the piece lists"},
        {"W:W21:B1:B2", "expected two piece lists after the side to move"},
        {"W:W21:B1:H0:W5", "expected two piece lists after the side to move"},
        {"W:W0:B1:H0", "bad square '0'"},
        {"W:H0:W21:B1", "expected a piece list starting with 'W'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Position position{};
        position.side = 77;
        // The clock gets 55 and the move number 66, so a refusal that wrote either one, or swapped
        // them, would show.
        FenExtras extras{55, 66};
        std::string error;
        EXPECT_FALSE(parse_fen(c.fen, position, extras, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(position.side, 77);
        EXPECT_EQ(extras.halfmove_clock, 55);
        EXPECT_EQ(extras.move_number, 66);
        EXPECT_FALSE(parse_game_fen(c.fen, position, extras, error));
        EXPECT_EQ(extras.move_number, 66);
    }
    // A position no game reaches is refused with its fields, which stay unread.
    Position position{};
    FenExtras extras{55, 66};
    std::string error;
    EXPECT_FALSE(parse_game_fen("W:W1:B20:H0:F3", position, extras, error));
    EXPECT_NE(error.find("White man on 1"), std::string::npos) << error;
    EXPECT_EQ(extras.move_number, 66);
    // Here the letter F counts towards the 60 quoted characters, leaving room for 59 digits. A
    // number this long must be refused as out of range without overflowing.
    EXPECT_FALSE(parse_fen("W:W21:B1:F" + std::string(100000, '1'), position, extras, error));
    EXPECT_EQ(error,
              "bad move number 'F" + std::string(59, '1') + "...': expected F and a number from 1 to 99999, e.g. F1");
}

// A man may not stand on the row where it would be crowned, 1 to 4 for White and 29 to 32 for
// Black. A side may have at most 12 pieces, kings included: 5-17 is 13 men, and 1-12 with K13 is
// also 13. One side may be empty, but not both.
TEST(Fen, GameFenRefusesPositionsNoGameReaches) {
    const struct {
        const char* fen;
        const char* reason;  // part of it; empty for a reachable position
    } cases[] = {
        {START_FEN, ""},
        {"W:WK1,K2,K3,K4:BK29,K30,K31,K32", ""},  // kings may stand anywhere
        {"B:W5,6,7,8:B25,26,27,28", ""},          // one row short of crowning
        {"W:W1:B20", "White man on 1"},
        {"W:W22,4:B20", "White man on 4"},
        {"B:W22:B29", "Black man on 29"},
        {"B:W22:B20,32", "Black man on 32"},
        {"W:W5-17:B1", "White has 13 pieces"},
        {"W:W30:B1-12,K13", "Black has 13 pieces"},
        {"W:W21:B", ""},  // a game Black has lost
        {"W:W:B", "impossible position: there are no pieces on the board"},
        {"b : w : b", "no pieces on the board"},
    };
    for (const auto& c : cases) {
        Position position;
        std::string error;
        // An empty reason marks a position that must be accepted, so one table serves both
        // outcomes.
        const bool reachable = std::string(c.reason).empty();
        EXPECT_EQ(parse_game_fen(c.fen, position, error), reachable) << c.fen << ": " << error;
        if (!reachable) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.fen << ": " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            // parse_fen alone reads it: the engine's own tests use such boards.
            EXPECT_TRUE(parse_fen(c.fen, position, error)) << c.fen;
        }
    }
}

}  // namespace
}  // namespace tavrin::host
