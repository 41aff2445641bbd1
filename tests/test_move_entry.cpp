// Moves typed by a person: what is read from the text, and which legal move
// it names, with a clear message for everything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/engine_library.h"
#include "host/game.h"
#include "host_test_support.h"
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
        {"\xD1\x81"
         "3-\xD0\xB4"
         "4",
         "'\xD1\x81' (U+0441, a Cyrillic letter) is not a square letter"},
        {"\xD1\x81"
         "3-\xD0\xB4"
         "4",
         "switch the keyboard to the Latin layout and type the files a-h (c3-d4?)"},
        {"\xD0\xA1"
         "3:\xD0\x95"
         "5",
         "(c3:e5?)"},
        {"\xD0\xB6"
         "3-d4",
         "U+0436, a Cyrillic letter"},  // no guess for zh
        {"c3\xE2\x80\x93"
         "d4",
         "'\xE2\x80\x93' (U+2013) is not a square letter"},  // an en dash
        {"c3-d\xD1", "no character of UTF-8 text"},          // half a sequence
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
    EXPECT_FALSE(
        parse_move_entry("\xd1\x81"
                         "3B5z9,21,\nd6c7",
                         entry, error));
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find("(c3B5z9,21,?d6c7?)"), std::string::npos) << error;
    EXPECT_FALSE(
        parse_move_entry("\xd1\x81"
                         "3-" +
                             long_word,
                         entry, error));
    EXPECT_LT(error.size(), 300u);
}

// The Latin move guessed from Cyrillic letters: the ones that look or sound
// like a file (с, а, е, д, ф, г, х, б, ц, э) and the ones on the keys of the
// files in the Russian layout (ф и с в у а п р for a-h). Where the two
// readings part, for а and ф (a or f), the one that names a playable square
// is meant.
TEST(MoveEntryParse, GuessesTheLatinMoveOfCyrillicLetters) {
    const struct {
        const char* text;
        const char* guess;
    } cases[] = {
        // Look-alike and sound-alike letters.
        {"с3-д4", "c3-d4"},
        {"е3-ф4", "e3-f4"},
        {"г3-х4", "g3-h4"},
        {"а3-б4", "a3-b4"},
        {"ц3-д4", "c3-d4"},
        {"э3-д4", "e3-d4"},
        // The keys of the layout: c3-d4 typed on it is с3-в4.
        {"с3-в4", "c3-d4"},
        {"у3-в4", "e3-d4"},
        {"п3-р4", "g3-h4"},
        {"ф3-и4", "a3-b4"},
        {"у3:с5:ф7", "e3:c5:a7"},
        // а and ф, by the square: a3 and f4 are playable, f3 and a4 are not.
        {"а3-и4", "a3-b4"},
        {"у3-а4", "e3-f4"},
        {"ф3-и4", "a3-b4"},
        {"ф4-у5", "f4-e5"},
        {"а1:в2", "a1:d2"},
        {"в2-а1", "d2-a1"},
        // Upper case, either reading.
        {"С3-Д4", "c3-d4"},
        {"С3-В4", "c3-d4"},
        {"У3-А4", "e3-f4"},
        {"Ф3-И4", "a3-b4"},
        {"П3-Р4", "g3-h4"},
        // Mixed: Latin and Cyrillic letters, and both readings in one move.
        {"c3-в4", "c3-d4"},
        {"с3-d4", "c3-d4"},
        {"у3-д4", "e3-d4"},
        {"Г3-р4", "g3-h4"},
        {"с3-Д4", "c3-d4"},
        // Without a rank after it, а and ф take their first reading.
        {"а-б", "a-b"},
        {"ф-в", "f-d"},
    };
    for (const auto& c : cases) {
        MoveEntry entry;
        Reason error;
        EXPECT_FALSE(parse_move_entry(c.text, entry, error)) << c.text;
        EXPECT_STREQ(error.kind.name, "move_cyrillic_guess") << c.text << ": " << error.text;
        const std::string suffix = std::string("(") + c.guess + "?)";
        EXPECT_TRUE(error.text.ends_with(suffix)) << c.text << ": " << error.text;
        const auto guess = std::find_if(error.params.begin(), error.params.end(),
                                        [](const auto& param) { return param.first == "guess"; });
        ASSERT_NE(guess, error.params.end()) << c.text;
        EXPECT_EQ(guess->second, c.guess) << c.text;
    }
    // A letter that stands for no file leaves the move unguessed.
    for (const char* text : {"ж3-d4", "с3-ж4", "с3-к4"}) {
        MoveEntry entry;
        Reason error;
        EXPECT_FALSE(parse_move_entry(text, entry, error)) << text;
        EXPECT_STREQ(error.kind.name, "move_cyrillic") << text << ": " << error.text;
        EXPECT_EQ(error.text.find("?)"), std::string::npos) << error.text;
    }
}

// Each refusal of a typed move has its kind and the parts the page says it
// with, beside the English words.
TEST(MoveEntryParse, RefusalsCarryTheirKindAndParts) {
    using Params = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* fen;
        const char* text;
        const char* kind;
        Params params;
    } cases[] = {
        {START_FEN, "", "move_empty", {}},
        {START_FEN, "c3", "move_one_square", {}},
        {START_FEN, "c3--d4", "move_square_missing", {}},
        {START_FEN, "c3-d5", "move_not_square", {{"square", "d5"}}},
        {START_FEN, "quit-now", "move_no_squares", {{"word", "quit-now"}}},
        {START_FEN, "c3-d4!", "move_character", {{"character", "!"}}},
        {START_FEN, "22-18-15-11-8-4-3-2-1-5-6-7-10-14", "move_too_many_squares", {}},
        {START_FEN,
         "c3\xE2\x80\x93"
         "d4",
         "move_foreign_letter",
         {{"letter", "\xE2\x80\x93"}, {"code", "U+2013"}}},
        {START_FEN, "c3-d\xD1", "move_not_utf8", {}},
        {START_FEN,
         "c3-e5",
         "move_illegal",
         {{"move", "c3-e5"}, {"legal", "g3-f4, g3-h4, e3-d4, e3-f4, c3-b4, c3-d4, a3-b4"}}},
        {"W:W22,32:B18", "g1-h2", "move_illegal_capture", {{"move", "g1-h2"}, {"legal", "c3:e5"}}},
        {"W:W:B1", "c3-d4", "move_illegal_no_moves", {{"move", "c3-d4"}}},
        {LOOP, "c3:e5:a5:c7:c3", "move_no_such_route", {{"move", "c3:e5:a5:c7:c3"}}},
        {FORK, "f6:e1", "move_several_routes", {{"move", "f6:e1"}, {"count", "2"}, {"moves", "f6:c3:e1, f6:d8:a5:e1"}}},
    };
    for (const auto& c : cases) {
        MoveEntry entry;
        Move move{};
        Reason error;
        const bool parsed = parse_move_entry(c.text, entry, error);
        if (parsed) {
            EXPECT_FALSE(find_entered_move(entry, position_of(c.fen), move, error)) << c.text;
        }
        EXPECT_STREQ(error.kind.name, c.kind) << c.text << ": " << error.text;
        EXPECT_EQ(error.params, c.params) << c.text;
        EXPECT_FALSE(error.text.empty()) << c.text;
        // The words without kinds are the same words.
        std::string words;
        if (parse_move_entry(c.text, entry, words)) find_entered_move(entry, position_of(c.fen), move, words);
        EXPECT_EQ(words, error.text) << c.text;
    }
}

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
        // Every landing square named is that capture, not a longer one that
        // lands on the same first square (the man crowned on 2 going on).
        {"W:W20:B5,7,8,9,16,17,K29", "20x11x4", "h4:f6:h8", nullptr},
        {"W:W20:B5,7,8,9,16,17,K29", "20x11x2x13x22x4", "h4:f6:d8:a5:c3:h8", nullptr},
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
    EXPECT_NE(error.find("legal: 24-19, 24-20, 23-18, 23-19, 22-17, 22-18, 21-17"), std::string::npos) << error;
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

// A record's move text: the forms a person types, and the Russian short
// notation, the file a move starts from and the square it ends on.
struct RecordCase {
    const char* fen;
    const char* text;
    RecordMoveFit fit;
    const char* chosen;  // whole path of the move chosen, for `one`
    const char* reason;  // part of the message otherwise
};

// A white man on c3 and a white king on c5, both a step from d4.
constexpr const char* TWO_ON_C = "W:Wc3,Kc5:Bh8";

TEST(RecordMove, ReadsTheShortNotationAndEveryTypedForm) {
    const RecordCase cases[] = {
        // Quiet moves: only the file of the origin is written.
        {START_FEN, "gf4", RecordMoveFit::one, "g3-f4", nullptr},
        {START_FEN, "gh4", RecordMoveFit::one, "g3-h4", nullptr},
        {START_FEN, "ed4", RecordMoveFit::one, "e3-d4", nullptr},
        {START_FEN, "ab4", RecordMoveFit::one, "a3-b4", nullptr},
        {START_FEN, "GF4", RecordMoveFit::one, "g3-f4", nullptr},
        {START_FEN, "Cd4", RecordMoveFit::one, "c3-d4", nullptr},
        {START_FEN, " cd4\t", RecordMoveFit::one, "c3-d4", nullptr},
        {"B:W21:B9,10", "ba5", RecordMoveFit::one, "b6-a5", nullptr},
        // Captures are written the same way, a multiple one by its last square.
        {"W:W22,32:B18", "ce5", RecordMoveFit::one, "c3:e5", nullptr},
        {"W:W22,32:B18", "CE5", RecordMoveFit::one, "c3:e5", nullptr},
        {"W:We3:Bd4", "ec5", RecordMoveFit::one, "e3:c5", nullptr},
        {"W:Wa1:Bb2,d4", "ae5", RecordMoveFit::one, "a1:c3:e5", nullptr},
        {"W:Wc3:Bd4,f6", "cg7", RecordMoveFit::one, "c3:e5:g7", nullptr},
        // Crowned on d8, the man goes on taking as a king: three squares to stop on.
        {"W:Wb6:Bc7,e7", "bg5", RecordMoveFit::one, "b6:d8:g5", nullptr},
        {"W:Wb6:Bc7,e7", "bh4", RecordMoveFit::one, "b6:d8:h4", nullptr},
        {"W:Wb6:Bc7,e7", "bd8", RecordMoveFit::none, nullptr,
         "none goes from the b file to d8; a capture is compulsory"},
        // Round the loop either way takes the same pieces: one move.
        {LOOP, "cc3", RecordMoveFit::one, "c3:a5:c7:e5:c3", nullptr},
        // The same two ends, different pieces taken.
        {FORK, "fe1", RecordMoveFit::several, nullptr, "'fe1' fits "},
        // Two pieces of one file end on the same square.
        {TWO_ON_C, "cd4", RecordMoveFit::several, nullptr, "'cd4' fits "},
        {TWO_ON_C, "cb4", RecordMoveFit::several, nullptr, "'cb4' fits "},
        {TWO_ON_C, "cd6", RecordMoveFit::one, "c5-d6", nullptr},
        {TWO_ON_C, "ce7", RecordMoveFit::one, "c5-e7", nullptr},
        // Fitting nothing.
        {START_FEN, "hg3", RecordMoveFit::none, nullptr,
         "'hg3' is not a legal move: none goes from the h file to g3; legal: g3-f4, "},
        {START_FEN, "gf6", RecordMoveFit::none, nullptr, "none goes from the g file to f6"},
        {START_FEN, "de5", RecordMoveFit::none, nullptr, "none goes from the d file to e5"},
        {"W:W22,32:B18", "cd4", RecordMoveFit::none, nullptr, "a capture is compulsory; legal: c3:e5"},
        {"W:W:B1", "cd4", RecordMoveFit::none, nullptr, "the side to move has no legal move"},
        {START_FEN, "ga2", RecordMoveFit::none, nullptr, "'ga2' is not a move: a2 is not a playable square"},
        {START_FEN, "CD5", RecordMoveFit::none, nullptr, "D5 is not a playable square"},
        // Full algebraic and host numbers read as they are typed: a compact
        // "c3d4" is never a short move, nor are numbers.
        {START_FEN, "c3d4", RecordMoveFit::one, "c3-d4", nullptr},
        {START_FEN, "C3D4", RecordMoveFit::one, "c3-d4", nullptr},
        {START_FEN, "E3-D4", RecordMoveFit::one, "e3-d4", nullptr},
        {START_FEN, "22-18", RecordMoveFit::one, "c3-d4", nullptr},
        {START_FEN, "221", RecordMoveFit::none, nullptr, "'221' is not a playable square"},
        {"W:We3:Bf4", "E3:G5", RecordMoveFit::one, "e3:g5", nullptr},
        {"W:W22,32:B18", "22x15", RecordMoveFit::one, "c3:e5", nullptr},
        {"W:Wc3:Bd4,f6", "c3xe5:g7", RecordMoveFit::one, "c3:e5:g7", nullptr},
        {"W:Wc3:Bd4,f6", "22x15x8", RecordMoveFit::one, "c3:e5:g7", nullptr},
        {FORK, "f6:a5:e1", RecordMoveFit::one, "f6:d8:a5:e1", nullptr},
        {FORK, "f6:e1", RecordMoveFit::several, nullptr, "'f6:e1' fits f6:c3:e1 and f6:d8:a5:e1"},
        {FORK, "11x31", RecordMoveFit::several, nullptr, "'11x31' fits 11x22x31 and 11x2x13x31"},
        {LOOP, "c3:c3", RecordMoveFit::one, "c3:a5:c7:e5:c3", nullptr},
        {START_FEN, "c3-e5", RecordMoveFit::none, nullptr, "c3-e5 is not a legal move; legal: "},
        {LOOP, "c3:e5:a5:c7:c3", RecordMoveFit::none, nullptr, "lands on the squares named"},
        // An unknown move is the reader's to handle, not a move.
        {START_FEN, "-", RecordMoveFit::none, nullptr, "missing"},
        {START_FEN, "", RecordMoveFit::none, nullptr, "enter a move"},
        {START_FEN, "gf", RecordMoveFit::none, nullptr, "'gf' is not a move"},
        {START_FEN, "gf44", RecordMoveFit::none, nullptr, "'gf44' is not a playable square"},
        {START_FEN, "g-f4", RecordMoveFit::none, nullptr, "'g' is not a playable square"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        Move move{};
        std::string error;
        const RecordMoveFit fit = find_record_move(c.text, position_of(c.fen), move, error);
        EXPECT_EQ(fit, c.fit) << error;
        if (fit == RecordMoveFit::one && c.chosen != nullptr) {
            EXPECT_EQ(move_text(move, true), c.chosen);
        } else if (fit != RecordMoveFit::one && c.reason != nullptr) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

TEST(RecordMove, SeveralNamesEveryMoveTheTextFits) {
    const struct {
        const char* fen;
        const char* text;
        std::vector<const char*> named;
    } cases[] = {
        {TWO_ON_C, "cd4", {"c3-d4", "c5-d4"}},
        {TWO_ON_C, "cb4", {"c3-b4", "c5-b4"}},
        {FORK, "fe1", {"f6:c3:e1", "f6:d8:a5:e1"}},
        // Two kings on the a file, each taking a piece on its way to c3.
        {"W:WKa1,Ka5:Bb2,b4,h8", "ac3", {"a1:c3", "a5:c3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        Move move{};
        std::string error;
        ASSERT_EQ(find_record_move(c.text, position_of(c.fen), move, error), RecordMoveFit::several);
        EXPECT_EQ(error.rfind(std::string("'") + c.text + "' fits ", 0), 0u) << error;
        for (const char* name : c.named) EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_NE(error.find(" and "), std::string::npos) << error;
    }
}

TEST(RecordMove, RepeatsAtMostALineOfTheText) {
    // Blanks between the squares are read: the text fits both captures.
    const std::string text = "f6:" + std::string(100000, ' ') + "e1";
    Move move{};
    std::string error;
    ASSERT_EQ(find_record_move(text, position_of(FORK), move, error), RecordMoveFit::several);
    EXPECT_EQ(error, "'f6:" + std::string(57, ' ') + "...' fits f6:c3:e1 and f6:d8:a5:e1");
    EXPECT_EQ(find_record_move("c3-" + std::string(100000, 'q'), position_of(START_FEN), move, error),
              RecordMoveFit::none);
    EXPECT_LT(error.size(), 200u);
}

// Every legal move of a position, as a record may write it, names that move:
// in full, in numbers, and by its file and last square unless another move
// from that file ends there too, which the refusal then names with it.
TEST(RecordMove, EveryLegalMoveReadsBackFromItsRecordTexts) {
    for (const char* fen :
         {START_FEN, FORK, LOOP, TWO_ON_C, "W:Wb6:Bc7,e7", "W:WK29,Ka5,c3,e3:Bb4,d6,f6,Kh8", "B:WKd4,Ke1:Bb6,d8,f8,Kh2",
          "B:W18,19,21,22,23,25,26,27,28,32:B3,6,8,9,10,11,12,13,14,20"}) {
        SCOPED_TRACE(fen);
        const Position position = position_of(fen);
        MoveList list;
        const int count = legal_moves(position, list);
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
            const Board after = play_move(position, list[i]).board;
            for (const bool algebraic : {true, false}) {
                Move move{};
                std::string error;
                const std::string text = move_text(list[i], algebraic);
                EXPECT_EQ(find_record_move(text, position, move, error), RecordMoveFit::one) << text << ": " << error;
                EXPECT_EQ(play_move(position, move).board, after) << text;
            }
            const std::string full = move_text(list[i], true);
            const std::string short_text = full.substr(0, 1) + full.substr(full.size() - 2);
            Move move{};
            std::string error;
            const RecordMoveFit fit = find_record_move(short_text, position, move, error);
            int others = 0;  // other moves from the same file to the same square
            for (int k = 0; k < count; ++k) {
                const std::string other = move_text(list[k], true);
                if (other[0] == full[0] && other.substr(other.size() - 2) == full.substr(full.size() - 2) &&
                    play_move(position, list[k]).board != after)
                    ++others;
            }
            if (others == 0) {
                EXPECT_EQ(fit, RecordMoveFit::one) << short_text << ": " << error;
                EXPECT_EQ(play_move(position, move).board, after) << short_text;
            } else {
                EXPECT_EQ(fit, RecordMoveFit::several) << short_text;
                EXPECT_NE(error.find(full.substr(0, 2)), std::string::npos) << short_text << ": " << error;
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::host
