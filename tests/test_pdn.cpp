// Game records: what is written, and that reading it back gives the same game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <string>
#include <vector>

#include "host/game.h"
#include "host_test_support.h"
#include "host/move_entry.h"
#include "host/notation.h"
#include "host/pdn.h"

namespace tavrin::host {
namespace {

// Each move text is resolved against the position left by the moves before it, so the list must be
// in playing order and legal from fen. The same "c3-d4" would be refused later, once c3 is empty.
Game game_of(const char* fen, const std::vector<std::string>& moves, int move_cap = DEFAULT_MOVE_CAP) {
    Game game = new_game(position_of(fen), move_cap);
    for (const std::string& text : moves) add_move(game, entered(current_position(game), text));
    return game;
}

// Turns moves into full algebraic text, so games read from different notations can be compared: a
// move read as "9-13" comes out as "b6-a5". Comparing strings also makes a failed expectation
// readable.
std::vector<std::string> whole_moves(const Game& game) {
    std::vector<std::string> texts;
    for (const Move& move : game.moves) texts.push_back(move_text(move, true));
    return texts;
}

// Uses EXPECT_TRUE because an ASSERT_ macro cannot return from a function that has a result. A
// failed read is therefore reported but the test goes on, so check the size of the result before
// indexing it.
std::vector<GameRecord> read_ok(const std::string& text, int move_cap = DEFAULT_MOVE_CAP) {
    std::vector<GameRecord> records;
    std::string error;
    EXPECT_TRUE(read_pdn(text, move_cap, records, error)) << error << "\n" << text;
    return records;
}

// Holds quiet moves and an exchange: the man on d4 jumps e5 and lands on f6, then g7 takes it back
// and lands on e5. In numbers the six moves are 22-18 11-15 18x11 8x15 25-22 12-16.
const char* const OPENING_WITH_EXCHANGE[] = {"c3-d4", "f6-e5", "d4:f6", "g7:e5", "b2-c3", "h6-g5"};

// Builds a record, writes it, reads the text and compares both sides, once in each notation.
// Neither direction is checked here against fixed move text; the next test does that.
TEST(Pdn, WrittenGameReadsBackTheSame) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
        int move_cap;
    };
    // The rows cover an ordinary opening, a game under a low move cap, a long king move with Black
    // to start, a capture that ends on its starting square, and a man that reaches the last row by
    // capturing.
    const Case cases[] = {
        {START_FEN, {std::begin(OPENING_WITH_EXCHANGE), std::end(OPENING_WITH_EXCHANGE)}, 200},
        {START_FEN, {"c3-d4", "f6-g5", "b2-c3", "g7-f6"}, 2},
        {"B:WK29:B5", {"a7-b6", "a1-h8"}, 200},
        {"W:W22:B18,10,9,17", {"c3:a5:c7:e5:c3"}, 200},
        {"W:W10:B7,20", {"d6:f8", "h4-g3"}, 200},
    };
    for (const Case& c : cases) {
        for (const bool algebraic : {false, true}) {
            GameRecord record = record_of(game_of(c.fen, c.moves, c.move_cap));
            // The quotes inside the name would end the tag value early if they were written as
            // they are, so this name tests escaping in the writer and unescaping in the reader.
            record.white = "Alpha \"A\"";
            record.black = "Beta";
            const std::string text = write_pdn(record, algebraic);
            // The cap is an argument of the reader, and replay uses it to decide the outcome. It
            // has to be the cap the game was played with, or the outcome comparison below could
            // differ.
            const std::vector<GameRecord> read = read_ok(text, c.move_cap);
            ASSERT_EQ(read.size(), 1u) << text;
            EXPECT_EQ(whole_moves(read[0].game), whole_moves(record.game)) << text;
            EXPECT_EQ(to_fen(current_position(read[0].game)), to_fen(current_position(record.game)));
            // The outcome comes from replaying the moves, while the result below is what the
            // record states. They are separate fields and can disagree, so both are compared.
            EXPECT_EQ(read[0].game.outcome, record.game.outcome) << text;
            EXPECT_EQ(read[0].result, record.result) << text;
            EXPECT_EQ(read[0].termination, record.termination) << text;
            EXPECT_EQ(read[0].white, "Alpha \"A\"");
            EXPECT_EQ(read[0].black, "Beta");
            EXPECT_NE(text.find("[GameType \"25\"]"), std::string::npos) << text;
            // Two truth values are compared: a FEN tag must be present exactly when the game does
            // not begin from the normal starting position. Wrapping c.fen in std::string makes
            // this a comparison of characters, not of pointers.
            EXPECT_EQ(text.find("[FEN ") != std::string::npos, std::string(c.fen) != START_FEN) << text;
        }
    }
}

// Pins the exact text, including the placeholders for values that were not set: "?" for names and
// site, "-" for the round. Any change to spacing, tag order or numbering shows up here.
TEST(Pdn, MovesInTheChosenNotation) {
    GameRecord record = record_of(game_of(START_FEN, {std::begin(OPENING_WITH_EXCHANGE),
                                                      std::end(OPENING_WITH_EXCHANGE)}));
    record.date = "2024.01.02";
    EXPECT_EQ(write_pdn(record, false),
              "[Event \"Tavrin game\"]\n[Site \"?\"]\n[Date \"2024.01.02\"]\n[Round \"-\"]\n[White \"?\"]\n"
              "[Black \"?\"]\n[Result \"*\"]\n[GameType \"25\"]\n\n"
              "1. 22-18 11-15 2. 18x11 8x15 3. 25-22 12-16 *\n\n");
    const std::string algebraic = write_pdn(record, true);
    EXPECT_NE(algebraic.find("1. c3-d4 f6-e5 2. d4:f6 g7:e5 3. b2-c3 h6-g5 *"), std::string::npos)
        << algebraic;
}

// When Black starts, the first move has no White half, so it is written "1..." and the White reply
// opens number 2. The FEN tag must be there too, or a reader would replay from the wrong position.
TEST(Pdn, BlackToMoveFirstIsNumberedWithEllipsis) {
    const GameRecord record = record_of(game_of("B:W21,22:B9,10", {"b6-a5", "c3-d4", "a5-b4"}));
    const std::string text = write_pdn(record, false);
    EXPECT_NE(text.find("[FEN \"B:W21,22:B9,10\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("1... 9-13 2. 22-18 13-17 *"), std::string::npos) << text;
}

TEST(Pdn, AmbiguousCaptureIsWrittenWhole) {
    // The man can go round the four black pieces in either direction and ends on 22 both times, so
    // start and end squares alone do not tell the routes apart. The route here is 22x15 over 18,
    // 15x6 over 10, 6x13 over 9 and 13x22 over 17. It leaves Black with nothing, hence 1-0.
    const GameRecord record = record_of(game_of("W:W22:B18,10,9,17", {"c3:e5:c7:a5:c3"}));
    EXPECT_NE(write_pdn(record, false).find("1. 22x15x6x13x22 1-0"), std::string::npos)
        << write_pdn(record, false);
}

// Puts the looser forms of the format into one text: a % line, both kinds of comment, a variation,
// numeric and algebraic moves in one game, "x" for ":", and tags sharing a line.
TEST(Pdn, ReadsCommentsVariationsAndSeveralGames) {
    const std::string text =
        "% produced by hand\n"
        "[Event \"First\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"2-0\"]\n"
        "1.c3-d4 {the centre} f6-e5 $2 2. d4xf6! (2. b2-c3? e5xc3) g7:e5 ; a line comment\n"
        "3. 25-22 2-0\n"
        "[Event \"Second\"]\n[FEN \"B:W22:B9\"][Result \"0-1\"]\n1... 9-13 2. 22-18 0-1\n"
        "[Event \"Third\"]\n1. 22-18 *\n";
    const std::vector<GameRecord> records = read_ok(text);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].event, "First");
    // Five moves, not seven: b2-c3 and e5xc3 inside the brackets belong to a variation and must
    // not be played. The last entry comes from 25-22, shown in algebraic form.
    EXPECT_EQ(whole_moves(records[0].game),
              (std::vector<std::string>{"c3-d4", "f6-e5", "d4:f6", "g7:e5", "b2-c3"}));
    // "2-0" is accepted as a White win, just like "1-0".
    EXPECT_EQ(records[0].result, Outcome::white_wins);
    EXPECT_EQ(records[1].event, "Second");
    EXPECT_EQ(whole_moves(records[1].game), (std::vector<std::string>{"b6-a5", "c3-d4"}));
    // The result is taken from the text although both sides still have pieces after 22-18, so it
    // is not derived from the position.
    EXPECT_EQ(records[1].result, Outcome::black_wins);
    EXPECT_EQ(records[2].result, Outcome::ongoing);
    EXPECT_EQ(records[2].game.moves.size(), 1u);
}

TEST(Pdn, ReplayDecidesTheEndFromTheRules) {
    // The record claims nothing, but the last move left Black without pieces.
    const std::vector<GameRecord> records = read_ok("[FEN \"W:W22:B18\"]\n1. 22x15 *\n");
    ASSERT_EQ(records.size(), 1u);
    // 22x15 jumps the only black piece, on 18, so replay gives a White win. The written "*" still
    // stays in result as it was read.
    EXPECT_EQ(records[0].game.outcome, Outcome::white_wins);
    EXPECT_EQ(records[0].result, Outcome::ongoing);
}

// Move numbers in the reasons count pairs, not single moves: in "1. 22-18 11-15 2. 18-14" the
// third single move is reported as move 2. 18-14 is refused because the man on 18 has to capture
// the one on 15, since 11 behind it is now empty.
TEST(Pdn, BadRecordsGetAReasonNamingTheGameAndMove) {
    const struct {
        const char* text;
        // A part of the expected message, found by searching, so the rest of the wording is free
        // to change.
        const char* reason;
    } cases[] = {
        {"", "no game"},
        {"{only a comment}", "no game"},
        {"[Event \"x\"]\n1. 22-18 11-15 2. 18-14 *\n", "game 1, move 2 '18-14': "},
        {"1. 22-18 *\n[Event \"y\"]\n1. 22-18 11-15 2. 22-18 *\n", "game 2, move 2 '22-18'"},
        {"1. 22-18 11-15 2. 18-99 *", "'99' is not a playable square"},
        {"[FEN \"W:W22:Q9\"]\n1. 22-18 *", "game 1: bad FEN tag"},
        {"[FEN \"W:W22,3:B9\"]\n1. 22-18 *", "impossible position: White man on 3"},
        {"[FEN \"B:W22:B9\"]\n1... 9-13 2. 22-18 13-17 3. 18-23 *", "game 1, move 3 '18-23'"},
    };
    for (const auto& c : cases) {
        std::vector<GameRecord> records;
        std::string error;
        EXPECT_FALSE(read_pdn(c.text, DEFAULT_MOVE_CAP, records, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n" << error;
    }
}

TEST(Pdn, SevenTagRosterInItsOrder) {
    GameRecord record = record_of(game_of(START_FEN, {"c3-d4"}));
    record.site = "Vilnius";
    const std::string text = write_pdn(record, false);
    size_t at = 0;
    for (const char* tag : {"[Event ", "[Site \"Vilnius\"]", "[Date ", "[Round ", "[White ", "[Black ",
                            "[Result ", "[GameType \"25\"]"}) {
        const size_t found = text.find(tag, at);
        ASSERT_NE(found, std::string::npos) << tag << " after " << at << "\n" << text;
        // The next search starts at the tag just found, so a tag standing earlier in the text is
        // missed and the test fails. That is how the order is checked and not just the presence.
        at = found;
    }
    EXPECT_EQ(read_ok(text)[0].site, "Vilnius");
}

// Checks the annotated form in three steps: the exact text written, the fields read back from it,
// and a second writing that must equal the first.
TEST(PdnNotes, NotesAndOtherTagsReadBackTheSame) {
    GameRecord record = record_of(game_of(START_FEN, {std::begin(OPENING_WITH_EXCHANGE),
                                                      std::end(OPENING_WITH_EXCHANGE)}));
    record.date = "2024.01.02";
    record.comment = "White: average loss 0.10; Black: 1 ??";
    record.other_tags = {{"Annotator", "Tavrin"}, {"WhiteElo", "2100"}};
    // Notes are matched to moves by index, so the list is sized to the moves before single entries
    // are filled in. notes[1] belongs to the second single move, Black's f6-e5.
    record.notes.resize(record.game.moves.size());
    record.notes[0].eval = 35;
    // In order: the mark, the evaluation in hundredths of a man, the comment, and the variations
    // as lists of move texts. Both variations replace this same move, which is why each is
    // numbered from "1..." in the output.
    record.notes[1] = {NAG_BLUNDER, -120, "a shot {allowed}", {{"h6-g5", "d4-e5"}, {"f6-g5"}}};
    record.notes[4].nag = NAG_DUBIOUS;
    record.notes[5].eval = -5;
    const std::string text = write_pdn(record, true);
    // A move number is repeated after a note that interrupts the pair, as in "1... f6-e5" after
    // the first evaluation. Braces in a comment are written as round brackets, because a brace
    // would end the comment. The line breaks are part of the expected text too.
    EXPECT_EQ(text.substr(text.find("[GameType")),
              "[GameType \"25\"]\n[Annotator \"Tavrin\"]\n[WhiteElo \"2100\"]\n\n"
              "{White: average loss 0.10; Black: 1 ??} 1. c3-d4 {[%eval 0.35]} 1... f6-e5 $4\n"
              "{[%eval -1.20] a shot (allowed)} (1... h6-g5 2. d4-e5) (1... f6-g5) 2. d4:f6\n"
              "g7:e5 3. b2-c3 $6 h6-g5 {[%eval -0.05]} *\n\n");
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(whole_moves(read[0].game), whole_moves(record.game));
    EXPECT_EQ(read[0].comment, record.comment);
    EXPECT_EQ(read[0].other_tags, record.other_tags);
    ASSERT_EQ(read[0].notes.size(), record.notes.size());
    for (size_t i = 0; i < record.notes.size(); ++i) {
        EXPECT_EQ(read[0].notes[i].nag, record.notes[i].nag) << i;
        EXPECT_EQ(read[0].notes[i].eval, record.notes[i].eval) << i;
        EXPECT_EQ(read[0].notes[i].variations, record.notes[i].variations) << i;
    }
    // Checked apart from the loop because this one field changes on the way: the braces were
    // already replaced when the text was written.
    EXPECT_EQ(read[0].notes[1].comment, "a shot (allowed)");
    // Written again, the record is the same text.
    EXPECT_EQ(write_pdn(read[0], true), text);
}

// Signs after a move and $ numbers fill the same field: "?!" gives the dubious mark and "$2" the
// mistake mark. Only an evaluation that reads as a number is taken out of the comment; other
// commands, such as the clock, stay in its text.
TEST(PdnNotes, MarksCommentsAndEvaluationsAsOtherProgramsWriteThem) {
    const std::vector<GameRecord> read = read_ok(
        "{Played online}\n1. 22-18?! {[%eval 0.5] [%clk 0:01:00]} 11-15!! $4 2. 18x11 {[%eval #3]}\n"
        "{ spread\n over lines } 8x15 $2 ; a line comment\n3. 25-22 { [%eval -0.175 ] } *");
    ASSERT_EQ(read.size(), 1u);
    const std::vector<MoveNote>& notes = read[0].notes;
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(read[0].comment, "Played online");
    EXPECT_EQ(notes[0].nag, NAG_DUBIOUS);
    // 0.5 of a man is 50 hundredths.
    EXPECT_EQ(notes[0].eval, 50);
    EXPECT_EQ(notes[0].comment, "[%clk 0:01:00]");
    EXPECT_EQ(notes[1].nag, NAG_BRILLIANT);  // the first of its marks
    EXPECT_EQ(notes[2].eval, std::nullopt);  // not a number of men: kept as text
    // Two comments after one move are joined with a space, and the line break and extra blanks
    // inside the second shrink to single spaces.
    EXPECT_EQ(notes[2].comment, "[%eval #3] spread over lines");
    EXPECT_EQ(notes[3].nag, NAG_MISTAKE);
    EXPECT_EQ(notes[3].comment, "a line comment");
    // -0.175 is -17.5 hundredths, which becomes -18 and not -17.
    EXPECT_EQ(notes[4].eval, -18);  // rounded half away from zero
}

// Brackets where a reader does not expect them once made it loop for ever.
TEST(PdnNotes, NestedCommentsAndStrayClosingBracketsAreReadThrough) {
    // The cases are a comment within a comment, a closing brace with no opening one, and stray
    // braces both in the main line and inside a variation. All must still yield the five moves of
    // the game.
    const struct {
        const char* text;
        const char* first_comment;
    } cases[] = {
        {"1. 22-18 11-15 2. 18x11 8x15 {a comment {nested} here} 3. 23-18 *", ""},
        {"1. 22-18 } 11-15 2. 18x11 8x15 3. 23-18 *", ""},
        {"1. 22-18 {a} }} 11-15 2. 18x11 (2. 21-17 } 9-13) 8x15 3. 23-18 *", "a"},
    };
    for (const auto& c : cases) {
        const std::vector<GameRecord> read = read_ok(c.text);
        ASSERT_EQ(read.size(), 1u) << c.text;
        EXPECT_EQ(read[0].game.moves.size(), 5u) << c.text;
        // The list of notes may be empty when a game has none, so it is tested before the first
        // entry is used. In the first case the comment follows the fourth move, so the first move
        // has none.
        EXPECT_EQ(read[0].notes.empty() ? "" : read[0].notes[0].comment, c.first_comment) << c.text;
    }
    // Inner braces are kept in the comment as read; it is the writer that turns them into round
    // brackets.
    EXPECT_EQ(read_ok("1. 22-18 {a {b} c} *")[0].notes.at(0).comment, "a {b} c");
}

// Found by fuzzing: a token of two move numbers in a variation was kept as
// its second, which read back as a number and shifted the variation's moves;
// a result with a number in front ("2.1-1") was kept as a move, and read
// back as the result it is once written apart from its number.
TEST(PdnNotes, AVariationReadsBackAsItWasWritten) {
    const struct {
        const char* text;
        // Text that must not appear in the output, because a reader would take it for a move
        // number or a result instead of a move of the variation.
        const char* never_written;
    } cases[] = {
        {"1. 22-18 11-15 (1... 9-13 1002024.05. 2. 18-14) 2. 18x11 *", "05."},
        {"1. 22-18 11-15 2. 18x11 (2.1-1 21-17) 8x15 *", " 1-1"},
        {"1. 22-18 11-15 2. 18x11 (2.* 21-17) 8x15 *", "*)"},
    };
    for (const auto& c : cases) {
        const std::vector<GameRecord> read = read_ok(c.text);
        ASSERT_EQ(read.size(), 1u);
        const std::string once = write_pdn(read[0], false);
        // The first writing is compared with the second, not with the input, since reading may
        // drop tokens that are not moves. After that one pass the text must no longer change.
        EXPECT_EQ(write_pdn(read_ok(once).at(0), false), once);
        EXPECT_EQ(once.find(c.never_written), std::string::npos) << once;
    }
}

TEST(PdnNotes, EvaluationsAreWrittenInHundredthsOfAMan) {
    const struct {
        int hundredths;
        // -5 is the row to watch: whole men come from dividing by 100, which gives 0 and loses the
        // sign, so the minus in "-0.05" has to be written separately.
        const char* text;
    } cases[] = {{0, "0.00"}, {35, "0.35"}, {-5, "-0.05"}, {-120, "-1.20"}, {2499, "24.99"}};
    for (const auto& c : cases) EXPECT_EQ(eval_text(c.hundredths), c.text);
}

// Tags are written one to a line, so a break inside a value would split a tag. Each line break or
// tab becomes one space, which is why the trailing "\r" leaves a space before the closing quote.
TEST(PdnNotes, NoTagValueWrittenHoldsALineBreak) {
    GameRecord record = record_of(game_of(START_FEN, {"c3-d4"}));
    record.event = "Club\nchampionship\r";
    record.white = "A\tB";
    // Only the first of these is written, with its break replaced. "bad name" is left out because
    // of the space in the name, and "Event" because the record's own event field already supplies
    // that tag.
    record.other_tags = {{"Annotator", "two\nlines"}, {"bad name", "x"}, {"Event", "twice"}};
    const std::string text = write_pdn(record, false);
    EXPECT_NE(text.find("[Event \"Club championship \"]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[White \"A B\"]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Annotator \"two lines\"]\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("bad name"), std::string::npos) << text;
    EXPECT_EQ(text.find("twice"), std::string::npos) << text;
    // Every line of the tags is one whole tag.
    std::istringstream lines(text);
    // The empty line between tags and moves ends the loop. It is tested before the body, so
    // front() and back() are not called on an empty string.
    for (std::string line; std::getline(lines, line) && !line.empty();)
        EXPECT_TRUE(line.front() == '[' && line.back() == ']') << line;
}

TEST(PdnNotes, ControlCharactersInATagValueReadAsTheSpacesWritten) {
    const char bytes[] = "[Site \"a\0\0b\tc\x7f\"]\n1. c3-d4 *\n";
    // The length is given because the text holds zero bytes, and building a string from the
    // pointer alone would stop at the first. The 1 taken off is the terminating zero.
    const std::string text(bytes, sizeof bytes - 1);
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 1u);
    // Every control character becomes one space and runs are not merged: two zero bytes give two
    // spaces, the tab one, and the last byte a space at the end.
    EXPECT_EQ(read[0].site, "a  b c ");
    EXPECT_EQ(read_ok(write_pdn(read[0], false)).at(0).site, read[0].site);
}

// A comment holding braces, bytes that are no text and an eval command that
// does not read: written once and read back, it is written the same again.
TEST(PdnNotes, ACommentOfAnyBytesIsWrittenTheSameTwice) {
    // The literal is cut into pieces because a hex escape takes in all hex digits that follow it.
    // Joined up, "\x00" and "13" would be read as one escape.
    const char bytes[] =
        "1. 22-18 11-15 2. 18x11 8x15 {a cgmmen\x8c""\xd9""{nested}=\xbd""=,==\xbd""=======s\x9c"
        "\xd1""\xbc""\xff""\x7f""\x00""\x00""========#26 4-8 A15. 27-23 9-1s*16. \x0a""\x00"
        "\x00""\x00""13 \xff""\xff""\xff"".10-15 17. 23-19 15x24x31x17 18.P20-10 8x15\xd0""\xd2"
        "b4 b6-a5 2\x01""/. g3-h4 f6-e5 \x00""\x00""\x00""\x00""\x00""\x00""\x00""\x00""\x00"
        "\x00""\x00""\x00""\x00""\x00""\x00""\x00""3. e3-f4 e5:g3 4. i2:f1\xf1""5. 27-23 9-13\x0a"
        "16. \x0a""\x00""\x00""\x00""13 . 20-10 8[%eval 9 8. 20-10 8[%eval 9]\x0a""1. 22x15 *\x0a"
        "\x00""\x00""\x10""\x00""\x9f""\x00""\x10""\x00""\x00""\x00""\x10""\x00""\x00""\x00"
        "} 3. 23-18 *";
    const std::vector<GameRecord> read = read_ok(std::string(bytes, sizeof bytes - 1));
    ASSERT_EQ(read.size(), 1u);
    // Moves differ in length between the notations, so line breaks fall in different places around
    // the comment. Both layouts have to be stable.
    for (const bool algebraic : {false, true}) {
        const std::string once = write_pdn(read[0], algebraic);
        EXPECT_EQ(write_pdn(read_ok(once).at(0), algebraic), once);
    }
}

// This reading goes on after a broken game: each game gets an entry with its number, starting
// line, tags and either a record or an error. An unclosed tag must not swallow the games after it.
TEST(PdnCollectionReading, EveryGameIsListedAndABrokenOneSaysWhy) {
    const std::string text =
        "[Event \"One\"]\n[White \"Ann\"]\n1. 22-18 *\n\n"
        "[Event \"Two\n1. 22-18 11-15 *\n\n"                 // the tag is not closed on its line
        "[Event \"Three\"]\n1. 22-18 11-15 2. 18-14 *\n\n"  // 18-14 is not legal
        "[Event \"Four\"] [Round \"4\"\n1. 21-17 *\n\n"     // no closing bracket
        "[Event \"Five\"]\n1. 21-17 {never closed\n";
    const std::vector<PdnGame> games = read_pdn_games(text, DEFAULT_MOVE_CAP);
    ASSERT_EQ(games.size(), 5u);
    const struct {
        int line;
        const char* event;
        const char* reason;  // empty: readable
    } expected[] = {
        {1, "One", ""},
        {5, "Two", "game 2, line 5: the tag [Event is not closed"},
        {8, "Three", "game 3, move 2 '18-14'"},
        {11, "Four", "game 4, line 11: the tag [Round is not closed"},
        {14, "Five", "game 5, line 15: the comment { is not closed"},
    };
    for (size_t i = 0; i < games.size(); ++i) {
        const PdnGame& game = games[i];
        EXPECT_EQ(game.number, static_cast<int>(i) + 1);
        EXPECT_EQ(game.line, expected[i].line) << i;
        ASSERT_FALSE(game.tags.empty()) << i;
        // The event is available for the broken games as well, even for "Two", whose own Event tag
        // lacks its closing quote and bracket, so a list can still name them.
        EXPECT_EQ(game.tags[0], (std::pair<std::string, std::string>{"Event", expected[i].event}));
        EXPECT_EQ(game.readable, *expected[i].reason == '\0') << i << ": " << game.error;
        if (!game.readable) {
            EXPECT_NE(game.error.find(expected[i].reason), std::string::npos) << game.error;
        }
    }
    EXPECT_EQ(games[0].record.white, "Ann");
    EXPECT_EQ(games[0].record.game.moves.size(), 1u);
    // The strict reading refuses the whole text at the first broken game.
    std::vector<GameRecord> records;
    std::string error;
    EXPECT_FALSE(read_pdn(text, DEFAULT_MOVE_CAP, records, error));
    EXPECT_NE(error.find("game 2, line 5"), std::string::npos) << error;
}

const char* const THREE_GAMES =
    "[Event \"One\"]\n1. 22-18 *\n\n"
    "[Event \"Two\"]\n1. 22-18 11-15 2. 18-14 *\n\n"  // broken: 18-14 is not legal
    "[Event \"Three\"]\n1. 21-17 9-13 *\n";

// Counting includes the game that cannot be replayed, and the broken second game does not prevent
// reading the third. Numbers start at 1, and 0 asks for the last.
TEST(PdnCollection, ReadsOneGameOfMany) {
    EXPECT_EQ(count_pdn_games(THREE_GAMES), 3);
    EXPECT_EQ(count_pdn_games(""), 0);
    const struct {
        int number;
        bool ok;
        const char* event_or_reason;
    } cases[] = {
        {1, true, "One"},
        {3, true, "Three"},
        {0, true, "Three"},  // the last
        {2, false, "game 2, move 2"},
        {4, false, "there is no game 4: the text holds 3 games"},
        {-1, false, "there is no game -1"},
    };
    for (const auto& c : cases) {
        GameRecord record;
        int total = 0;
        std::string error;
        EXPECT_EQ(read_pdn_game(THREE_GAMES, c.number, DEFAULT_MOVE_CAP, record, total, error), c.ok) << c.number;
        // The total is set on failure too, so a caller can say how many games there are when the
        // number is out of range.
        EXPECT_EQ(total, 3);
        EXPECT_NE((c.ok ? record.event : error).find(c.event_or_reason), std::string::npos)
            << c.number << ": " << error;
    }
}

// A folder of its own under the system's temporary folder, removed after the test.
class PdnFiles : public testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the running test keeps the tests of this fixture apart. It is
        // removed before it is created because a run that was cut short may have left files that
        // would change the result.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tavrin-pdn-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path(const char* name) const { return (folder_ / name).string(); }
    static std::string content(const std::string& path) {
        std::string text, error;
        EXPECT_TRUE(read_text_file(path, text, error)) << error;
        return text;
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement, and the
    // next call sees the complete file.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    std::filesystem::path folder_;
};

TEST_F(PdnFiles, AppendedGameKeepsTheGamesBeforeIt) {
    const std::string file = path("games.pdn");
    write(file, THREE_GAMES);
    GameRecord record = record_of(game_of(START_FEN, {"c3-d4", "f6-g5"}));
    record.event = "Four";
    std::string error;
    ASSERT_TRUE(append_pdn_game(file, record, false, error)) << error;
    const std::string text = content(file);
    // The earlier games must stay byte for byte as they were, including the second one, which does
    // not replay. Reading and rewriting them would not manage that.
    EXPECT_EQ(text.substr(0, std::string(THREE_GAMES).size()), THREE_GAMES);
    EXPECT_EQ(count_pdn_games(text), 4);
    GameRecord last;
    int total = 0;
    ASSERT_TRUE(read_pdn_game(text, 0, DEFAULT_MOVE_CAP, last, total, error)) << error;
    EXPECT_EQ(last.event, "Four");
    EXPECT_EQ(whole_moves(last.game), whole_moves(record.game));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);
}

// The collection remembers what the file held when it was opened, and each save writes that plus
// the games passed in. Saving one growing game three times must therefore leave two games in the
// file, not four.
TEST_F(PdnFiles, SavingAGameAgainReplacesOnlyThatGame) {
    const std::string file = path("games.pdn");
    write(file, "[Event \"Earlier\"]\n1. 22-18 *\n");
    PdnCollection collection;
    std::string error;
    ASSERT_TRUE(open_pdn_collection(file, collection, error)) << error;
    EXPECT_EQ(collection.earlier_games, 1);
    Game game = game_of(START_FEN, {"c3-d4"});
    // Each pass saves before it adds its move, so the loop writes the game with one and then two
    // moves. The save after the loop is needed for the third.
    for (const char* move : {"f6-g5", "b2-c3"}) {
        ASSERT_TRUE(save_pdn_collection(collection, {record_of(game)}, false, error)) << error;
        add_move(game, entered(current_position(game), move));
    }
    ASSERT_TRUE(save_pdn_collection(collection, {record_of(game)}, false, error)) << error;
    const std::vector<GameRecord> records = read_ok(content(file));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].event, "Earlier");
    EXPECT_EQ(records[1].game.moves.size(), 3u);
}

// Opening accepts a file that does not exist yet or holds only blank lines. It refuses a
// directory, a file with other text, and a path whose folder is missing, each with its own reason.
TEST_F(PdnFiles, RefusesPathsItCannotKeepWhole) {
    write(path("notes.txt"), "shopping: milk, bread\n");
    write(path("blank.pdn"), "\n\n");
    const struct {
        std::string path;
        bool ok;
        const char* reason;
    } cases[] = {
        {path("new.pdn"), true, ""},
        {path("blank.pdn"), true, ""},
        {folder_.string(), false, "is a directory"},
        {path("notes.txt"), false, "holds text but no PDN game"},
        {path("missing/games.pdn"), false, "does not exist"},
    };
    for (const auto& c : cases) {
        PdnCollection collection;
        std::string error;
        EXPECT_EQ(open_pdn_collection(c.path, collection, error), c.ok) << c.path << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    // A refused file must keep its content.
    EXPECT_EQ(content(path("notes.txt")), "shopping: milk, bread\n");
    EXPECT_FALSE(std::filesystem::exists(path("new.pdn")));  // checked, not created
}

TEST_F(PdnFiles, ReadingSaysWhyItCannot) {
    std::string text, error;
    EXPECT_FALSE(read_text_file(path("absent.pdn"), text, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // On POSIX systems a directory can be opened for reading and only the read itself fails, so
    // this case needs its own check and message.
    EXPECT_FALSE(read_text_file(folder_.string(), text, error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavrin::host
