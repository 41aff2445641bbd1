// Moves typed by a person: what is read from the text, and which legal move
// it names, with a clear message for everything else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine_library.h"
#include "host/game.h"
#include "host_test_support.h"
#include "host/move_entry.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

struct ParseCase {
    const char* text;
    std::vector<int> squares;
    bool algebraic;
};

TEST(MoveEntryParse, ReadsSquaresInEitherNotation) {
    const ParseCase cases[] = {
        {"c3-d4", {22, 18}, true},
        {"22-18", {22, 18}, false},
        {"22x15", {22, 15}, false},
        {"c3:e5", {22, 15}, true},
        {"c3xe5", {22, 15}, true},
        {"C3-D4", {22, 18}, true},
        {"  c3-d4 \t", {22, 18}, true},
        // Compact forms: squares side by side, or with blanks between them.
        {"e3f4", {23, 19}, true},
        {"E3F4", {23, 19}, true},
        {"c3 d4", {22, 18}, true},
        {"c3 - d4", {22, 18}, true},
        {"22 18", {22, 18}, false},
        {"c3e5g7", {22, 15, 8}, true},
        {"C3:E5", {22, 15}, true},
        {"c3:e5:g7", {22, 15, 8}, true},
        {"22x15x8", {22, 15, 8}, false},
        {"a1-h8", {29, 4}, true},
    };
    for (const ParseCase& c : cases) {
        MoveEntry entry;
        std::string error;
        ASSERT_TRUE(parse_move_entry(c.text, entry, error)) << c.text << ": " << error;
        EXPECT_EQ(std::vector<int>(entry.squares, entry.squares + entry.count), c.squares) << c.text;
        EXPECT_EQ(entry.algebraic, c.algebraic) << c.text;
    }
}

TEST(MoveEntryParse, RefusesMalformedTextWithAReason) {
    const struct {
        const char* text;
        const char* reason;  // part of the message
    } cases[] = {
        {"", "enter a move"},
        {"   ", "enter a move"},
        {"c3", "at least two squares"},
        {"c3-", "missing"},
        {"-d4", "missing"},
        {"c3--d4", "missing"},
        {"c3-d5", "'d5' is not a playable square"},
        {"i1-h2", "'i1' is not a playable square"},
        {"33-18", "'33' is not a playable square"},
        {"0-4", "'0' is not a playable square"},
        {"c3- -d4", "missing"},
        {"c3-d4 -", "missing"},
        {"2218", "'2218' is not a playable square"},
        {"c3-d4!", "unexpected character '!'"},
        {"22-18-15-11-8-4-3-2-1-5-6-7-10-14", "too many squares"},
        {"quit-now", "'quit-now' is not a move: name its squares"},
        {"22-18 extra", "'extra' is not a move"},
        // The Russian keyboard layout: each letter named whole, the move guessed.
        {"\xD1\x81" "3-\xD0\xB4" "4", "'\xD1\x81' (U+0441, a Cyrillic letter) is not a square letter"},
        {"\xD1\x81" "3-\xD0\xB4" "4", "switch the keyboard to the Latin layout and type the files a-h (c3-d4?)"},
        {"\xD0\xA1" "3:\xD0\x95" "5", "(c3:e5?)"},
        {"\xD0\xB6" "3-d4", "U+0436, a Cyrillic letter"},  // no guess for zh
        {"c3\xE2\x80\x93" "d4", "'\xE2\x80\x93' (U+2013) is not a square letter"},  // an en dash
        {"c3-d\xD1", "no character of UTF-8 text"},  // half a sequence
    };
    for (const auto& c : cases) {
        MoveEntry entry;
        std::string error;
        EXPECT_FALSE(parse_move_entry(c.text, entry, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        // Never half of a UTF-8 sequence: the message is whole UTF-8 text.
        for (size_t i = 0; i < error.size(); ++i) {
            const auto byte = static_cast<unsigned char>(error[i]);
            if (byte < 0x80) continue;
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            ASSERT_LE(i + length, error.size()) << error;
            for (size_t k = 1; k < length; ++k)
                EXPECT_EQ(static_cast<unsigned char>(error[i + k]) & 0xC0, 0x80) << error;
            i += length - 1;
        }
        EXPECT_EQ(error.find("(?)"), std::string::npos) << error;
    }
}

TEST(MoveEntryParse, RepeatsAtMostALineOfWhatWasTyped) {
    MoveEntry entry;
    std::string error;
    const std::string long_word(100000, 'q');
    EXPECT_FALSE(parse_move_entry("c3-" + long_word, entry, error));
    EXPECT_EQ(error, "'" + std::string(60, 'q') + "...' is not a playable square (a1..h8 or 1..32)");
    EXPECT_FALSE(parse_move_entry("c3-d4\x1b", entry, error));
    EXPECT_EQ(error, "unexpected character '?' in the move");
    // Found by fuzzing: the Latin guess of a Cyrillic move repeated the line
    // end after it, and the message took two lines.
    EXPECT_FALSE(parse_move_entry("\xd1\x81" "3B5z9,21,\nd6c7", entry, error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find("(c3B5z9,21,?d6c7?)"), std::string::npos) << error;
    EXPECT_FALSE(parse_move_entry("\xd1\x81" "3-" + long_word, entry, error));
    EXPECT_LT(error.size(), 300u);
}

// A white man on c3 can take d4, d6, b6 and b4 round a loop either way, and
// ends where it started: two routes with the same two ends, which take the
// same pieces and leave the same position, and so are one move.
constexpr const char* LOOP = "W:W22:B18,10,9,17";
// Two captures of the king on f6 that end on e1 and take different pieces:
// f6:c3:e1 and f6:d8:a5:e1.
constexpr const char* FORK = "W:WK11,K20:B6,7,K14,16,18,26";

struct FindCase {
    const char* fen;
    const char* text;
    const char* chosen;  // whole path of the move chosen, or null for a refusal
    const char* reason;  // part of the message of a refusal
};

TEST(MoveEntryFind, ChoosesTheOneLegalMoveOrSaysWhy) {
    const FindCase cases[] = {
        {START_FEN, "c3-d4", "c3-d4", nullptr},
        {START_FEN, "22-17", "c3-b4", nullptr},
        {START_FEN, "c3-e5", nullptr, "c3-e5 is not a legal move; legal: "},
        {START_FEN, "22x15", nullptr, "22x15 is not a legal move; legal: 24-19, "},
        {START_FEN, "f6-g5", nullptr, "not a legal move"},
        {"W:W22,32:B18", "g1-h2", nullptr, "a capture is compulsory; legal: c3:e5"},
        {"W:W22,32:B18", "22x15", "c3:e5", nullptr},
        {"W:W22,32:B18", "22-15", "c3:e5", nullptr},
        {LOOP, "c3:c3", "c3:a5:c7:e5:c3", nullptr},
        {LOOP, "22x22", "c3:a5:c7:e5:c3", nullptr},
        {LOOP, "c3:e5:c3", "c3:e5:c7:a5:c3", nullptr},
        {LOOP, "22x13x22", "c3:a5:c7:e5:c3", nullptr},
        {LOOP, "c3:c7:c3", "c3:a5:c7:e5:c3", nullptr},
        {FORK, "f6:e1", nullptr, "f6:e1 can be played 2 ways; name the landing squares: f6:c3:e1, f6:d8:a5:e1"},
        {FORK, "11x31", nullptr, "11x31 can be played 2 ways; name the landing squares: 11x22x31, 11x2x13x31"},
        {FORK, "f6:c3:e1", "f6:c3:e1", nullptr},
        {FORK, "f6:a5:e1", "f6:d8:a5:e1", nullptr},
        {LOOP, "c3:a5:e5:c3", "c3:a5:c7:e5:c3", nullptr},
        {LOOP, "c3:c7:e5:c3", "c3:a5:c7:e5:c3", nullptr},
        {LOOP, "c3:e5:a5:c7:c3", nullptr, "lands on the squares named"},
        {LOOP, "c3:e5", nullptr, "not a legal move"},
        {"W:W:B1", "c3-d4", nullptr, "no legal move"},
    };
    for (const FindCase& c : cases) {
        const Position position = position_of(c.fen);
        MoveEntry entry;
        Move move{};
        std::string error;
        ASSERT_TRUE(parse_move_entry(c.text, entry, error)) << c.text << ": " << error;
        const bool found = find_entered_move(entry, position, move, error);
        EXPECT_EQ(found, c.chosen != nullptr) << c.fen << " " << c.text << ": " << error;
        if (found && c.chosen != nullptr) {
            EXPECT_EQ(move_text(move, true), c.chosen) << c.text;
        } else if (!found && c.reason != nullptr) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        }
    }
}

TEST(MoveEntryFind, RefusalListsTheLegalMovesInTheTypedNotation) {
    MoveEntry entry;
    Move move{};
    std::string error;
    ASSERT_TRUE(parse_move_entry("22-15", entry, error));
    EXPECT_FALSE(find_entered_move(entry, position_of(START_FEN), move, error));
    EXPECT_NE(error.find("legal: 24-19, 24-20, 23-18, 23-19, 22-17, 22-18, 21-17"),
              std::string::npos)
        << error;
}

TEST(MoveEntryEngine, TypedMovesGoThroughTheEnginesIslegal) {
    EngineLibrary engine;
    std::string error;
    ASSERT_TRUE(load_engine("builtin", engine, error)) << error;
    Game game = new_game(position_of("W:W22,32:B18"));
    const std::vector<Position> before = game.positions;
    const char* bad[] = {"", "g1-h2", "c3-d4", "c3-d5", "x", "c3:e5:g7", "22x15x8"};
    for (const char* text : bad) {
        Move move{};
        EXPECT_FALSE(enter_move(text, current_position(game), engine, move, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    EXPECT_EQ(game.positions.size(), before.size());
    EXPECT_EQ(game.positions.back().board, before.back().board);

    Move move{};
    ASSERT_TRUE(enter_move("c3:e5", current_position(game), engine, move, error)) << error;
    EXPECT_EQ(describe_move(move), "c3:e5 (22x15), takes d4");
}

TEST(MoveEntryEngine, AmbiguousCaptureNeedsItsLandingSquares) {
    EngineLibrary engine;
    std::string error;
    ASSERT_TRUE(load_engine("builtin", engine, error)) << error;
    Move move{};
    EXPECT_FALSE(enter_move("f6:e1", position_of(FORK), engine, move, error));
    EXPECT_NE(error.find("f6:c3:e1, f6:d8:a5:e1"), std::string::npos) << error;
    ASSERT_TRUE(enter_move("f6:a5:e1", position_of(FORK), engine, move, error)) << error;
    EXPECT_EQ(describe_move(move), "f6:d8:a5:e1 (11x2x13x31), takes e7 c7 d2");
    // Round the loop either way is one move: played without asking.
    ASSERT_TRUE(enter_move("c3:c3", position_of(LOOP), engine, move, error)) << error;
    EXPECT_EQ(describe_move(move), "c3:a5:c7:e5:c3 (22x13x6x15x22), takes b4 b6 d6 d4");
}

}  // namespace
}  // namespace tavrin::host
