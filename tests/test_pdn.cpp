// Game records: what is read from the forms real collections come in, what
// is written, and that reading it back gives the same record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/game.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/text_file.h"
#include "host_test_support.h"

namespace tavrin::host {
namespace {

// Moves are entered one at a time against the position the earlier ones produced, because a text
// such as "d4:f6" has a meaning only in the position it is played from. The order of `moves` is
// therefore the order of play, with both sides in one list.
Game game_of(const char* fen, const std::vector<std::string>& moves, int move_cap = DEFAULT_MOVE_CAP) {
    Game game = new_game(position_of(fen), move_cap);
    for (const std::string& text : moves) add_move(game, entered(current_position(game), text));
    return game;
}

// Gives full algebraic text, with the intermediate squares of a capture included, as in
// "c3:e5:c7". Two captures that share their first and last squares still compare as different.
std::vector<std::string> whole_moves(const Game& game) {
    std::vector<std::string> texts;
    for (const Move& move : game.moves) texts.push_back(move_text(move, true));
    return texts;
}

// A failed read is reported with EXPECT, which does not stop the test, and whatever was read is
// still returned. Callers therefore assert the number of records before they index into the
// vector.
std::vector<GameRecord> read_ok(const std::string& text, int move_cap = DEFAULT_MOVE_CAP) {
    std::vector<GameRecord> records;
    std::string error;
    EXPECT_TRUE(read_pdn(text, move_cap, records, error)) << error << "\n" << text;
    return records;
}

// Every game of `text` written and read back is the same record, and written
// again is the same text, in both notations.
void expect_round_trip(const std::string& text) {
    // The tolerant reader is used here so that a game that is readable but carries a warning takes
    // part too, with the words it could not replay. The ASSERTs below leave only this helper, not
    // the test that called it.
    const std::vector<PdnGame> games = read_pdn_games(text, DEFAULT_MOVE_CAP);
    ASSERT_FALSE(games.empty()) << text;
    for (const PdnGame& game : games) {
        ASSERT_TRUE(game.readable) << game.error << "\n" << text;
        // Both notations are tried from the same original record, so a loss in one cannot be
        // hidden by the other.
        for (const bool algebraic : {false, true}) {
            const std::string once = write_pdn(game.record, algebraic);
            const std::vector<GameRecord> again = read_ok(once);
            // Guards the index below. A writer that let one game split into two on reading would
            // be caught here.
            ASSERT_EQ(again.size(), 1u) << once;
            std::string difference;
            EXPECT_TRUE(same_record(game.record, again[0], &difference)) << difference << "\n" << once;
            // The comparison is with the first written text, not with `text`: the first writing
            // may change spacing or quoting, but a second one must change nothing more.
            EXPECT_EQ(write_pdn(again[0], algebraic), once);
        }
    }
}

// In numbers this is 22-18 11-15, 18x11 8x15, 25-22 12-16. It holds quiet moves and an exchange,
// so both the '-' and the capture separator get written.
const char* const OPENING_WITH_EXCHANGE[] = {"c3-d4", "f6-e5", "d4:f6", "g7:e5", "b2-c3", "h6-g5"};

// The later rows each add something: four half-moves under a cap of 2, Black moving first with a
// king on the board, a capture that returns to its starting square c3 after taking all four men,
// and a man that captures its way to the last row on f8.
TEST(Pdn, WrittenGameReadsBackTheSame) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
        int move_cap;
    };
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
            // The quotes inside the value would end the tag early if they were written bare, so
            // this name checks that they are escaped on writing and restored on reading.
            set_tag(record, "White", "Alpha \"A\"");
            set_tag(record, "Black", "Beta");
            const std::string text = write_pdn(record, algebraic);
            // Read with the cap the game was played under. The outcome is worked out again by
            // replaying the moves, so another cap could end the replayed game differently.
            const std::vector<GameRecord> read = read_ok(text, c.move_cap);
            ASSERT_EQ(read.size(), 1u) << text;
            EXPECT_EQ(whole_moves(read[0].game), whole_moves(record.game)) << text;
            EXPECT_EQ(to_fen(current_position(read[0].game)), to_fen(current_position(record.game)));
            // Two separate sources must agree: this line checks the outcome found by replay, the
            // next one the outcome the written result claims.
            EXPECT_EQ(read[0].game.outcome, record.game.outcome) << text;
            EXPECT_EQ(record_outcome(read[0]), record.game.outcome) << text;
            EXPECT_EQ(tag_text(read[0], "Termination"), record.game.reason) << text;
            EXPECT_EQ(tag_text(read[0], "White"), "Alpha \"A\"");
            std::string difference;
            EXPECT_TRUE(same_record(read[0], record, &difference)) << difference << "\n" << text;
            EXPECT_NE(text.find("[GameType \"25\"]"), std::string::npos) << text;
            // The FEN tag must be present exactly when the game does not begin from the usual
            // position, so the two conditions are compared with each other. Wrapping `c.fen` in a
            // std::string compares the characters and not the pointers.
            EXPECT_EQ(text.find("[FEN ") != std::string::npos, std::string(c.fen) != START_FEN) << text;
        }
    }
}

TEST(Pdn, MovesInTheChosenNotation) {
    GameRecord record =
        record_of(game_of(START_FEN, {std::begin(OPENING_WITH_EXCHANGE), std::end(OPENING_WITH_EXCHANGE)}));
    // With the date fixed, the whole output can be compared character by character, including the
    // order of the tags and the blank lines after them and after the moves.
    set_tag(record, "Date", "2024.01.02");
    EXPECT_EQ(write_pdn(record, false),
              "[Event \"Tavrin game\"]\n[Site \"?\"]\n[Date \"2024.01.02\"]\n[Round \"-\"]\n[White \"?\"]\n"
              "[Black \"?\"]\n[Result \"*\"]\n[GameType \"25\"]\n\n"
              "1. 22-18 11-15 2. 18x11 8x15 3. 25-22 12-16 *\n\n");
    // Only the move line is looked for here. Captures use ':' in this notation and 'x' in the
    // numeric one.
    const std::string algebraic = write_pdn(record, true);
    EXPECT_NE(algebraic.find("1. c3-d4 f6-e5 2. d4:f6 g7:e5 3. b2-c3 h6-g5 *"), std::string::npos) << algebraic;
}

TEST(Pdn, BlackToMoveFirstIsNumberedWithEllipsis) {
    // b6-a5 is 9-13 and belongs to Black, so it takes "1..." and White's reply c3-d4 opens number
    // 2. Numbering by pairs of half-moves from the first one would give White's move the wrong
    // number.
    const GameRecord record = record_of(game_of("B:W21,22:B9,10", {"b6-a5", "c3-d4", "a5-b4"}));
    const std::string text = write_pdn(record, false);
    EXPECT_NE(text.find("[FEN \"B:W21,22:B9,10\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("1... 9-13 2. 22-18 13-17 *"), std::string::npos) << text;
}

TEST(Pdn, AmbiguousCaptureIsWrittenWhole) {
    // The man on 22 can go round the ring of four men in either direction and ends on 22 both
    // ways, so "22x22" would not say which. The squares between are written out: c3, e5, c7, a5,
    // c3 become 22x15x6x13x22. No black man is left, hence 1-0.
    const GameRecord record = record_of(game_of("W:W22:B18,10,9,17", {"c3:e5:c7:a5:c3"}));
    EXPECT_NE(write_pdn(record, false).find("1. 22x15x6x13x22 1-0"), std::string::npos) << write_pdn(record, false);
}

TEST(Pdn, ReadsCommentsVariationsAndSeveralGames) {
    const std::string text =
        "% produced by hand\n"
        "[Event \"First\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"2-0\"]\n"
        "1.c3-d4 {the centre} f6-e5 $2 2. d4xf6! (2. b2-c3? e5xc3) g7:e5 ; a line comment\n"
        "3. 25-22 2-0\n"
        "[Event \"Second\"]\n[FEN \"B:W22:B9\"][Result \"0-1\"]\n1... 9-13 2. 22-18 0-1\n"
        "[Event \"Third\"]\n1. 22-18 *\n";
    // The three games end in different ways for the reader: the first and second by a result that
    // is followed by a new tag, the third by '*' at the end of the text.
    const std::vector<GameRecord> records = read_ok(text);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].preamble, std::vector<std::string>{"% produced by hand"});
    EXPECT_EQ(tag_text(records[0], "Event"), "First");
    EXPECT_EQ(whole_moves(records[0].game), (std::vector<std::string>{"c3-d4", "f6-e5", "d4:f6", "g7:e5", "b2-c3"}));
    EXPECT_EQ(record_outcome(records[0]), Outcome::white_wins);
    // The result is kept in the form the author used, while `record_outcome` above gives its
    // meaning. "2-0" and "1-0" are the same outcome but different text.
    EXPECT_EQ(records[0].result, "2-0");
    // One note for each of the five moves, at the same index as the move, so `notes[2]` belongs to
    // d4:f6.
    ASSERT_EQ(records[0].notes.size(), 5u);
    EXPECT_EQ(records[0].notes[0].comments, std::vector<std::string>{"the centre"});
    // A numeric mark and a sign end up in the same list: "$2" here gives the same value as the '?'
    // after b2-c3 in the variation below, and the '!' on d4xf6 gives NAG_GOOD.
    EXPECT_EQ(records[0].notes[1].nags, std::vector<int>{NAG_MISTAKE});
    EXPECT_EQ(records[0].notes[2].nags, std::vector<int>{NAG_GOOD});
    // A variation hangs on the move it would replace, d4:f6 at index 2, and not on the move that
    // follows the bracket.
    ASSERT_EQ(records[0].notes[2].variations.size(), 1u);
    const PdnLine& variation = records[0].notes[2].variations[0];
    // A quiet move where a capture is due is no alternative: kept as written.
    ASSERT_EQ(variation.moves.size(), 2u);
    EXPECT_FALSE(variation.moves[0].legal);
    EXPECT_EQ(variation.moves[0].text, "b2-c3");
    EXPECT_EQ(variation.moves[0].note.nags, std::vector<int>{NAG_MISTAKE});
    // The text of a ';' comment starts right after the semicolon, so its leading space is part of
    // it and must survive.
    EXPECT_EQ(records[0].notes[3].comments, std::vector<std::string>{" a line comment"});
    EXPECT_EQ(tag_text(records[1], "Event"), "Second");
    EXPECT_EQ(whole_moves(records[1].game), (std::vector<std::string>{"b6-a5", "c3-d4"}));
    EXPECT_EQ(record_outcome(records[1]), Outcome::black_wins);
    // The third game has no Result tag, so its outcome can only come from the '*' that closes the
    // moves.
    EXPECT_EQ(record_outcome(records[2]), Outcome::ongoing);
    EXPECT_EQ(records[2].game.moves.size(), 1u);
    expect_round_trip(text);
}

TEST(Pdn, ReplayDecidesTheEndFromTheRules) {
    // The record claims nothing, but the last move left Black without pieces.
    const std::vector<GameRecord> records = read_ok("[FEN \"W:W22:B18\"]\n1. 22x15 *\n");
    ASSERT_EQ(records.size(), 1u);
    // `game.outcome` comes from replaying the moves and `record_outcome` from what the record
    // says. Here they differ on purpose: 22x15 takes the only black man, yet the result is '*'.
    // Code that needs one must not use the other.
    EXPECT_EQ(records[0].game.outcome, Outcome::white_wins);
    EXPECT_EQ(record_outcome(records[0]), Outcome::ongoing);
}

TEST(Pdn, BadRecordsGetAReasonNamingTheGameAndMove) {
    // The expected texts are fragments, so each row fixes only the part that matters, such as the
    // place or the bad square. The last row opens one bracket more than MAX_VARIATION_DEPTH, which
    // is the smallest depth that must be refused.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "no game"},
        {"{only a comment}", "no game"},
        {"[Event \"x\"]\n1. 22-18 11-15 2. 18-14 *\n", "game 1, line 2, move 2 '18-14': "},
        {"1. 22-18 *\n[Event \"y\"]\n1. 22-18 11-15 2. 22-18 *\n", "game 2, line 3, move 2 '22-18'"},
        {"1. 22-18 11-15 2. 18-99 *", "'99' is not a playable square"},
        {"[FEN \"W:W22:Q9\"]\n1. 22-18 *", "game 1: bad FEN tag"},
        {"[FEN \"W:W22,3:B9\"]\n1. 22-18 *", "impossible position: White man on 3"},
        {"[FEN \"B:W22:B9\"]\n1... 9-13 2. 22-18 13-17 3. 18-23 *", "game 1, line 2, move 3 '18-23'"},
        {"[GameType \"26\"]\n1. 22-18 *", "game 1: GameType 26 is Brazilian draughts; Tavrin plays Russian (25)"},
        {"[GameType \"20,W,10,10,N2,0\"]\n1. 32-28 *", "GameType 20 is international draughts"},
        {"[GameType \"chess\"]\n1. 22-18 *", "GameType 'chess' is not Russian draughts"},
        {"1. 22-18 (11-15 2. 18x11\n\n*", "game 1, line 1: the variation ( is not closed"},
        {"1. 22-18 " + std::string(MAX_VARIATION_DEPTH + 1, '(') + "*", "variations nested deeper than"},
    };
    for (const auto& c : cases) {
        std::vector<GameRecord> records;
        std::string error;
        // The tag rows show that a bad FEN or a foreign GameType rejects the game before its moves
        // matter: 22-18 itself is an ordinary move.
        EXPECT_FALSE(read_pdn(c.text, DEFAULT_MOVE_CAP, records, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n" << error;
    }
}

// Found in real files: a whole game in one word, a NUL byte in a move.
TEST(Pdn, AReasonQuotesAtMostALineOfWhatItRead) {
    // Ten million digits without a space make a single token, so a reason that quoted it whole
    // would be as long as the file.
    const std::string long_word(10'000'000, '7');
    // The second text needs its explicit length, as a plain C string would stop at the NUL: 20
    // characters before it, the NUL, and 4 after it make 25. The literal is split after "\0"
    // because "\014" would be read as one octal escape.
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"1. 22-18 11-15 2. " + long_word + " *", "'7777777777"},
        {std::string("1. 22-18 11-15 2. 18\0"
                     "14 *",
                     25),
         "'18?14'"},
    };
    for (const auto& c : cases) {
        std::vector<GameRecord> records;
        std::string error;
        // Only the first 200 characters of the reason are printed on failure, so that a broken
        // limit does not flood the log with the long word.
        ASSERT_FALSE(read_pdn(c.text, DEFAULT_MOVE_CAP, records, error));
        EXPECT_NE(error.find(c.shown), std::string::npos) << error.substr(0, 200);
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
        // The NUL is shown as '?', which keeps the reason whole for code that handles it as a C
        // string.
        EXPECT_EQ(error.find('\0'), std::string::npos);
    }
}

TEST(Pdn, SevenTagRosterInItsOrder) {
    GameRecord record = record_of(game_of(START_FEN, {"c3-d4"}));
    set_tag(record, "Site", "Vilnius");
    const std::string text = write_pdn(record, false);
    // Each search starts where the previous tag was found, so a tag written before its predecessor
    // is not found and the test fails. Other tags in between would not be noticed.
    size_t at = 0;
    for (const char* tag : {"[Event ", "[Site \"Vilnius\"]", "[Date ", "[Round ", "[White ", "[Black ", "[Result ",
                            "[GameType \"25\"]"}) {
        const size_t found = text.find(tag, at);
        ASSERT_NE(found, std::string::npos) << tag << " after " << at << "\n" << text;
        at = found;
    }
    EXPECT_EQ(tag_text(read_ok(text)[0], "Site"), "Vilnius");
}

// What a file holds comes back in its order, and nothing is made up: no
// date, event or tag a file did not have.
TEST(PdnTags, EveryTagComesBackAsWrittenAndNoneIsMadeUp) {
    // Two tags have values without quotes, [Round 17] and [Game # 612]. The second shows that such
    // a value runs to the closing bracket, with its inner space.
    const std::string text =
        "[White \"\xD0\x9F\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x83\xD1\x81\xD0\xBE\xD0\xB2\"]\n"  // Полоусов
        "[Black \"B\"]\n[Date \"\"]\n[Round 17]\n[Game # 612]\n[Opening \"Gorodskaja partija\"]\n"
        "[WhiteElo \"1881\"]\n[FEN \"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12\"]\n"
        "[Result \"1:0\"]\n\n1. 22-18 1:0\n";
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 1u);
    const PdnTags expected = {
        {"White", "\xD0\x9F\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x83\xD1\x81\xD0\xBE\xD0\xB2"},
        {"Black", "B"},
        {"Date", ""},
        {"Round", "17"},
        {"Game", "# 612"},
        {"Opening", "Gorodskaja partija"},
        {"WhiteElo", "1881"},
        {"FEN", "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"},
        {"Result", "1:0"},
    };
    // PdnTags compares in order, so this catches a tag that is moved, dropped or added as well as
    // a changed value. The empty Date must stay a tag with an empty value.
    EXPECT_EQ(read[0].tags, expected);
    const std::string again = write_pdn(read[0], false);
    // Records built by `record_of` are written with Event and GameType; one that was read must not
    // gain them. The FEN tag stays too, although it describes the ordinary starting position.
    EXPECT_EQ(again.find("[Event"), std::string::npos) << again;
    EXPECT_EQ(again.find("[GameType"), std::string::npos) << again;
    // Values that were read without quotes are written with them, so the text changes once here
    // and is stable from then on.
    EXPECT_NE(again.find("[Date \"\"]\n[Round \"17\"]\n[Game \"# 612\"]\n"), std::string::npos) << again;
    EXPECT_NE(again.find("1. 22-18 1:0"), std::string::npos) << again;
    expect_round_trip(text);
}

TEST(PdnTags, NoTagValueWrittenHoldsALineBreak) {
    GameRecord record = record_of(game_of(START_FEN, {"c3-d4"}));
    // Each control character becomes one space, and none is trimmed: the final "\r" leaves a space
    // before the closing quote.
    set_tag(record, "Event", "Club\nchampionship\r");
    set_tag(record, "White", "A\tB");
    set_tag(record, "Annotator", "two\nlines");
    // Put straight into the list, past `set_tag`, because the writer itself has to cope with a
    // name that holds a space. It leaves the tag out.
    record.tags.emplace_back("bad name", "x");
    const std::string text = write_pdn(record, false);
    EXPECT_NE(text.find("[Event \"Club championship \"]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[White \"A B\"]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Annotator \"two lines\"]\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("bad name"), std::string::npos) << text;
    // Every line of the tags is one whole tag.
    std::istringstream lines(text);
    // Stops at the first empty line, which separates the tags from the moves. A line break left
    // inside a value would give a line without its opening or closing bracket.
    for (std::string line; std::getline(lines, line) && !line.empty();)
        EXPECT_TRUE(line.front() == '[' && line.back() == ']') << line;
}

TEST(PdnTags, ControlCharactersInATagValueReadAsTheSpacesWritten) {
    const char bytes[] = "[Site \"a\0\0b\tc\x7f\"]\n1. c3-d4 *\n";
    // The size is given because the array holds NULs and a string built from the pointer alone
    // would end after the 'a'. One is subtracted for the terminator the compiler adds.
    const std::string text(bytes, sizeof bytes - 1);
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 1u);
    // Seven bytes in, seven characters out: the two NULs, the tab and the 0x7F each turn into one
    // space. Runs are not merged, otherwise the record would differ after being written and read
    // again.
    EXPECT_EQ(tag_text(read[0], "Site"), "a  b c ");
    expect_round_trip(text);
}

// Several of these results have the shape of a move, "1-1" and "2-0" as a quiet one and "1:0" as a
// capture, so the reader must recognise them as results before it tries to play them. "0-0" counts
// as no decision, like '*'.
TEST(PdnResults, EveryFormIsReadAndKeptAsWritten) {
    const struct {
        const char* result;
        Outcome outcome;
    } cases[] = {
        {"1-0", Outcome::white_wins}, {"2-0", Outcome::white_wins}, {"1:0", Outcome::white_wins},
        {"0-1", Outcome::black_wins}, {"0-2", Outcome::black_wins}, {"0:1", Outcome::black_wins},
        {"1/2-1/2", Outcome::draw},   {"1-1", Outcome::draw},       {"1/2:1/2", Outcome::draw},
        {"0-0", Outcome::ongoing},    {"*", Outcome::ongoing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Two games each, so that the result is seen to end the first.
        const std::string text =
            std::string("[Result \"") + c.result + "\"]\n1. 22-18 11-15 " + c.result + "\n1. 21-17 " + c.result + "\n";
        const std::vector<GameRecord> read = read_ok(text);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(record_outcome(read[0]), c.outcome);
        EXPECT_EQ(read[0].result, c.result);
        EXPECT_EQ(record_outcome(read[1]), c.outcome);
        // Two moves and not three: 21-17 belongs to the next game, although nothing but the result
        // stands between them.
        EXPECT_EQ(read[0].game.moves.size(), 2u);
        const std::string again = write_pdn(read[0], false);
        EXPECT_NE(again.find(std::string("[Result \"") + c.result + "\"]"), std::string::npos) << again;
        expect_round_trip(text);
    }
}

// A record's result changed by the board keeps the author's form when it says
// the same.
TEST(PdnResults, ARecordedEndKeepsTheFormItIsWrittenIn) {
    // `at(0)` throws when nothing was read, which fails the test instead of reading past the end
    // of an empty vector.
    GameRecord record = read_ok("[Result \"2-0\"]\n1. 22-18 2-0\n").at(0);
    // "2-0" already means that White wins, so the form is left alone. The draw below contradicts
    // it, so the tag and the record's own `result` are both replaced by the standard form;
    // changing only one would leave the record at odds with itself.
    set_record_result(record, Outcome::white_wins, "");
    EXPECT_EQ(tag_text(record, "Result"), "2-0");
    set_record_result(record, Outcome::draw, "agreed");
    EXPECT_EQ(tag_text(record, "Result"), "1/2-1/2");
    EXPECT_EQ(record.result, "1/2-1/2");
    EXPECT_EQ(tag_text(record, "Termination"), "agreed");
}

TEST(PdnShortNotation, MovesNamedByTheirFileAndLastSquareAreFound) {
    // The first moves of a world championship game, then a multiple capture
    // written by its last square.
    const std::string text =
        "[Result \"0:1\"]\n1. gf4 fe5 2. hg3 gf6 3. cb4 ed4 4. ec5 bd4 0:1\n"
        "[FEN \"W:W22:B18,10,5\"]\n1. cc7 *\n";
    // The first letter is the file the piece leaves and the rest is the square it ends on: "gf4"
    // is g3-f4 and "ec5" is the capture e3:c5. The short form does not mark a capture, so the
    // legal moves of the position have to decide.
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(whole_moves(read[0].game),
              (std::vector<std::string>{"g3-f4", "f6-e5", "h2-g3", "g7-f6", "c3-b4", "e5-d4", "e3:c5", "b6:d4"}));
    // "cc7" names only the start file and the last square. From c3 the man takes d4, lands on e5,
    // takes d6 and lands on c7, and the full path is restored from that.
    EXPECT_EQ(whole_moves(read[1].game), std::vector<std::string>{"c3:e5:c7"});
    expect_round_trip(text);
}

TEST(PdnShortNotation, AnAmbiguousMoveEndsTheGameThereAndTheRestIsKept) {
    // A man on c3 and a king on c5 can both go to d4.
    const std::string text = "[FEN \"W:W21,22,K14:B1\"]\n1. a3-b4 b8-a7 2. cd4 {which?} a7-b6 3. d4-e5 *\n";
    // An ambiguous move gives a warning and not an error: the game stays readable and the reader
    // does not choose between the candidates.
    const std::vector<PdnGame> games = read_pdn_games(text, DEFAULT_MOVE_CAP);
    ASSERT_EQ(games.size(), 1u);
    ASSERT_TRUE(games[0].readable) << games[0].error;
    const std::string& warning = games[0].warning;
    EXPECT_NE(warning.find("game 1, line 2, move 2 'cd4'"), std::string::npos) << warning;
    // The warning lists both candidates, so a user can see what the author has to settle.
    EXPECT_NE(warning.find("c3-d4"), std::string::npos) << warning;
    EXPECT_NE(warning.find("c5-d4"), std::string::npos) << warning;
    const GameRecord& record = games[0].record;
    // Replay stops after a3-b4 b8-a7. What follows goes to `rest` as text, including d4-e5,
    // because no position is known after the unclear move.
    EXPECT_EQ(record.game.moves.size(), 2u);
    ASSERT_EQ(record.rest.size(), 3u);
    EXPECT_EQ(record.rest[0].text, "cd4");
    EXPECT_EQ(record.rest[0].note.comments, std::vector<std::string>{"which?"});
    const std::string again = write_pdn(record, true);
    // The comment stands between White's move and Black's, so the number is repeated as "2..."
    // before a7-b6.
    EXPECT_NE(again.find("2. cd4 {which?} 2... a7-b6 3. d4-e5 *"), std::string::npos) << again;
    expect_round_trip(text);
}

TEST(PdnShortNotation, MovesGivenAsUnknownLeaveTheTagsAndTheRest) {
    const std::string text = "[Event \"Lost moves\"]\n[Result \"1/2-1/2\"]\n1. - - 2. - - 1/2-1/2\n";
    const std::vector<PdnGame> games = read_pdn_games(text, DEFAULT_MOVE_CAP);
    ASSERT_EQ(games.size(), 1u);
    ASSERT_TRUE(games[0].readable) << games[0].error;
    EXPECT_NE(games[0].warning.find("is not given"), std::string::npos) << games[0].warning;
    EXPECT_TRUE(games[0].record.game.moves.empty());
    // Each dash stands for one half-move, so two numbers with two dashes give four entries. They
    // are counted in pairs on writing, which brings back the numbers 1 and 2.
    EXPECT_EQ(games[0].record.rest.size(), 4u);
    EXPECT_NE(write_pdn(games[0].record, false).find("1. - - 2. - - 1/2-1/2"), std::string::npos);
    expect_round_trip(text);
}

// A fragment of a game keeps the numbers it was written with, or takes the
// number the FEN gives.
TEST(PdnCollections, AFragmentKeepsItsMoveNumbers) {
    // The F field of the FEN only supplies a number when the moves have none: the second row
    // starts at 30, while the third keeps its own 5 in spite of F30. All three begin with Black,
    // hence the "..." after the first number.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"[FEN \"B:W21,22:B9,10\"]\n21... 9-13 22. 22-18 13-17 *", "21... 9-13 22. 22-18 13-17 *"},
        {"[FEN \"B:W21,22:B9,10:F30\"]\n9-13 22-18 *", "30... 9-13 31. 22-18 *"},
        {"[FEN \"B:W21,22:B9,10:F30\"]\n5... 9-13 *", "5... 9-13 *"},
    };
    for (const auto& c : cases) {
        const std::vector<GameRecord> read = read_ok(c.text);
        ASSERT_EQ(read.size(), 1u);
        const std::string again = write_pdn(read[0], false);
        EXPECT_NE(again.find(c.written), std::string::npos) << again;
        expect_round_trip(c.text);
    }
}

// The first two games have neither moves nor a closing result, so only the start of the next tag
// section separates them. Merging them would lose tags, since Event and Result occur in each.
TEST(PdnCollections, EachTagSectionIsAGameOfItsOwn) {
    const std::string text =
        "[Event \"A\"]\n[White \"x\"]\n[Result \"1-1\"]\n\n\n"
        "[Event \"B\"]\n[White \"y\"]\n[Result \"2-0\"]\n\n"
        "[Event \"C\"]\n[Result \"0-2\"]\n1. 22-18 0-2\n";
    const std::vector<PdnGame> games = read_pdn_games(text, DEFAULT_MOVE_CAP);
    ASSERT_EQ(games.size(), 3u);
    const char* events[] = {"A", "B", "C"};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(games[i].readable) << games[i].error;
        EXPECT_EQ(tag_text(games[i].record, "Event"), events[i]);
    }
    EXPECT_EQ(games[1].line, 6);
    EXPECT_TRUE(games[0].record.game.moves.empty());
    // Without a result among the moves, the outcome is taken from the Result tag.
    EXPECT_EQ(record_outcome(games[1].record), Outcome::white_wins);
    EXPECT_EQ(count_pdn_games(text), 3);
    expect_round_trip(text);
}

TEST(PdnCollections, AByteOrderMarkAndCommentsBeforeTheFirstGameMakeNoGame) {
    // The three bytes in front are the UTF-8 byte order mark. Taken as text, they would stand
    // before the first comment and could look like the start of a game.
    const std::string text = std::string("\xEF\xBB\xBF") +
                             "{ 200 games }\n{ Source: a club }\n\n[Event \"One\"]\n1. 22-18 *\n\n"
                             "[Event \"Two\"]\n1. 21-17 *\n";
    const std::vector<PdnGame> games = read_pdn_games(text, DEFAULT_MOVE_CAP);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].number, 1);
    EXPECT_EQ(tag_text(games[0].record, "Event"), "One");
    // Comments above the first tags go to the first game's preamble with their inner spaces. The
    // second game must not receive them as well, or a saved collection would repeat them.
    EXPECT_EQ(games[0].record.preamble, (std::vector<std::string>{" 200 games ", " Source: a club "}));
    EXPECT_TRUE(games[1].record.preamble.empty());
    const std::string again = write_pdn(games[0].record, false);
    // The output starts directly with the comment: the byte order mark is not written back, as it
    // belongs to the file and not to a record.
    EXPECT_TRUE(again.starts_with("{ 200 games }\n{ Source: a club }\n[Event \"One\"]")) << again;
    expect_round_trip(text);
}

TEST(PdnCollections, TextThatIsNotUtf8IsReadAsWindows1251) {
    // "Иванов" and "Ёж" in Windows-1251.
    const std::string text = "[White \"\xC8\xE2\xE0\xED\xEE\xE2\"]\n[Black \"\xA8\xE6\"]\n1. 22-18 {\xE4\xE0} *\n";
    // Reading takes two steps here: the reader cuts out the text of one game and converts it, then
    // `read_pdn_game_text` parses it. The `converted` flag exists only at the first step, so the
    // test has to stop between the two.
    PdnReader reader(text);
    PdnGameText game;
    ASSERT_TRUE(reader.next(game));
    EXPECT_TRUE(game.converted);
    EXPECT_TRUE(reader.converted());
    const PdnGame read = read_pdn_game_text(game, DEFAULT_MOVE_CAP);
    ASSERT_TRUE(read.readable) << read.error;
    EXPECT_EQ(tag_text(read.record, "White"), "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2");
    EXPECT_EQ(tag_text(read.record, "Black"), "\xD0\x81\xD0\xB6");
    // Conversion covers the comments as well as the tags, since it is applied to the text before
    // parsing.
    EXPECT_EQ(read.record.notes.at(0).comments, std::vector<std::string>{"\xD0\xB4\xD0\xB0"});
    // UTF-8 stays as it is.
    PdnReader utf8("[White \"\xD0\x98\"]\n1. 22-18 *\n");
    // The same `game` object is used again while its flag is still true, so `next` has to set the
    // flag afresh for each game.
    ASSERT_TRUE(utf8.next(game));
    EXPECT_FALSE(game.converted);
    expect_round_trip(text);
}

TEST(PdnCollections, TheLidraughtsFenKeepsItsFields) {
    const std::string text =
        "[GameType \"25\"]\n[FEN "
        "\"W:Wa3,c3,e3,g3,b2,d2,f2,h2,a1,c1,e1,g1:Bb8,d8,f8,h8,a7,c7,e7,g7,b6,d6,f6,h6:H0:F1\"]\n"
        "1. c3-d4 *\n";
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 1u);
    // The FEN names squares by letters and carries extra fields. The position comes out the same
    // as the usual start, while the tag's own text, with :H0:F1, is what gets written again below.
    EXPECT_EQ(to_fen(read[0].game.positions.front()), START_FEN);
    EXPECT_NE(write_pdn(read[0], true).find(":H0:F1\"]"), std::string::npos);
    expect_round_trip(text);
}

TEST(PdnCollections, EveryGameIsListedAndABrokenOneSaysWhy) {
    const std::string text =
        "[Event \"One\"]\n[White \"Ann\"]\n1. 22-18 *\n\n"
        "[Event \"Two\n1. 22-18 11-15 *\n\n"                // the tag is not closed on its line
        "[Event \"Three\"]\n1. 22-18 11-15 2. 18-14 *\n\n"  // 18-14 is not legal
        "[Event \"Four\"] [Round \"4\"\n1. 21-17 *\n\n"     // no closing bracket
        "[Event \"Five\"]\n1. 21-17 {never closed\n"
        "[Event \"Six\"]\n1. 21-17 *\n";  // found again after the comment's line
    const std::vector<PdnGame> games = read_pdn_games(text, DEFAULT_MOVE_CAP);
    ASSERT_EQ(games.size(), 6u);
    const struct {
        int line;
        const char* event;
        const char* reason;  // empty: readable
    } expected[] = {
        {1, "One", ""},
        {5, "Two", "game 2, line 5: the tag [Event is not closed"},
        {8, "Three", "game 3, line 9, move 2 '18-14'"},
        {11, "Four", "game 4, line 11: the tag [Round is not closed"},
        {14, "Five", "game 5, line 15: the comment { is not closed"},
        {16, "Six", ""},
    };
    for (size_t i = 0; i < games.size(); ++i) {
        const PdnGame& game = games[i];
        EXPECT_EQ(game.number, static_cast<int>(i) + 1);
        EXPECT_EQ(game.line, expected[i].line) << i;
        // Tags read before the fault are kept even for a broken game, so a list can still show its
        // name. The unclosed Event tag of game 2 gives its value "Two" as well.
        ASSERT_FALSE(game.tags.empty()) << i;
        EXPECT_EQ(game.tags[0], (std::pair<std::string, std::string>{"Event", expected[i].event}));
        // An empty reason marks a game that must be readable, so this one comparison checks both
        // kinds.
        EXPECT_EQ(game.readable, *expected[i].reason == '\0') << i << ": " << game.error;
        if (!game.readable) {
            EXPECT_NE(game.error.find(expected[i].reason), std::string::npos) << game.error;
        }
    }
    EXPECT_EQ(tag_text(games[0].record, "White"), "Ann");
    EXPECT_EQ(games[0].record.game.moves.size(), 1u);
    // The strict reading refuses the whole text at the first broken game.
    std::vector<GameRecord> records;
    std::string error;
    // This reader is all or nothing, unlike `read_pdn_games` above: the first readable game does
    // not make the call succeed.
    EXPECT_FALSE(read_pdn(text, DEFAULT_MOVE_CAP, records, error));
    EXPECT_NE(error.find("game 2, line 5"), std::string::npos) << error;
}

const char* const THREE_GAMES =
    "[Event \"One\"]\n1. 22-18 *\n\n"
    "[Event \"Two\"]\n1. 22-18 11-15 2. 18-14 *\n\n"  // broken: 18-14 is not legal
    "[Event \"Three\"]\n1. 21-17 9-13 *\n";

TEST(PdnCollections, ReadsOneGameOfMany) {
    EXPECT_EQ(count_pdn_games(THREE_GAMES), 3);
    EXPECT_EQ(count_pdn_games(""), 0);
    // Numbers count from 1 and 0 means the last game; a negative one is refused. Game 3 can be
    // read although game 2 is broken, because only the game asked for has to be legal.
    const struct {
        int number;
        bool ok;
        const char* event_or_reason;
    } cases[] = {
        {1, true, "One"},
        {3, true, "Three"},
        {0, true, "Three"},  // the last
        {2, false, "game 2, line 5, move 2"},
        {4, false, "there is no game 4: the text holds 3 games"},
        {-1, false, "there is no game -1"},
    };
    for (const auto& c : cases) {
        GameRecord record;
        int total = 0;
        std::string error;
        EXPECT_EQ(read_pdn_game(THREE_GAMES, c.number, DEFAULT_MOVE_CAP, record, total, error), c.ok) << c.number;
        // The total is filled in for failures too, and it counts the whole text even when game 1
        // is asked for.
        EXPECT_EQ(total, 3);
        // One column serves both kinds of row: it is looked for in the Event tag on success and in
        // the reason on failure.
        EXPECT_NE((c.ok ? tag_text(record, "Event") : error).find(c.event_or_reason), std::string::npos)
            << c.number << ": " << error;
    }
}

// What a record says about its moves, in every place a file may say it.
TEST(PdnNotes, NestedVariationsWithTheirCommentsAndNagsComeBack) {
    const std::string text =
        "1. 24-20 11-16 ( 2. 20:11 7:16 3. 23-19 16:23 ) ( 2. 20:11 {taking} 8:15 $2 $6 ( 2... 7:16 {or} "
        "( 2... 16x23 ) ) 3. 22-17 ) 2. 20:11 7:16 {[%clk 0:05:00]} 3. 23-19 16:23 *";
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 1u);
    const GameRecord& record = read[0];
    ASSERT_EQ(record.notes.size(), 6u);
    // Continuations written as variations of Black's first move keep their
    // numbers and are kept as written, since they are not legal there.
    const std::vector<PdnLine>& variations = record.notes[1].variations;
    ASSERT_EQ(variations.size(), 2u);
    EXPECT_EQ(variations[0].number, 2);
    // Number and side come from what is written in the bracket, "2." with White to move, and not
    // from the move the variation hangs on, which is Black's first.
    EXPECT_EQ(variations[0].side, WHITE);
    EXPECT_FALSE(variations[0].moves[0].legal);
    const PdnMove& taking = variations[1].moves[0];
    EXPECT_EQ(taking.note.comments, std::vector<std::string>{"taking"});
    const PdnMove& black = variations[1].moves[1];
    // Marks keep the order in which they were written, $2 before $6.
    EXPECT_EQ(black.note.nags, (std::vector<int>{NAG_MISTAKE, NAG_DUBIOUS}));
    ASSERT_EQ(black.note.variations.size(), 1u);
    EXPECT_EQ(black.note.variations[0].side, BLACK);
    ASSERT_EQ(black.note.variations[0].moves.size(), 1u);
    // The third level is reached through the note of a move inside a variation: lines hold moves,
    // moves hold notes, and notes hold lines again.
    EXPECT_EQ(black.note.variations[0].moves[0].note.variations.size(), 1u);
    // A clock entry is not an engine evaluation, so it stays an ordinary comment with its
    // brackets.
    EXPECT_EQ(record.notes[3].comments, std::vector<std::string>{"[%clk 0:05:00]"});
    const std::string again = write_pdn(record, false);
    // The spaces inside the round brackets go, but "20:11" keeps its ':' although legal captures
    // are written with 'x' in this notation. A move that could not be played is written as its
    // original text, and 16x23 below keeps its 'x' for the same reason.
    EXPECT_NE(again.find("(2. 20:11 7:16 3. 23-19 16:23)"), std::string::npos) << again;
    EXPECT_NE(again.find("(2... 7:16 {or} (2... 16x23))"), std::string::npos) << again;
    expect_round_trip(text);
}

TEST(PdnNotes, TheEnginesNotesAreKeptApartFromTheAuthors) {
    const std::string text =
        "{Average loss a move: White 0.50 men.} {Club game}\n"
        "1. 22-18 $1 $4 $4 {[%eval -1.20] [%mark ??]} {too early} ({[%engine]} 1. 21-17 9-13) (1. 23-18) "
        "11-15 {[%eval 0.5] [%clk 0:01:00]} 2. 18x11 {[%eval #3]} *";
    const std::vector<GameRecord> read = read_ok(text);
    ASSERT_EQ(read.size(), 1u);
    const GameRecord& record = read[0];
    // Of the two comments before the first move, the average-loss line goes to `summary` and the
    // other stays with the author's comments.
    EXPECT_EQ(record.summary, "Average loss a move: White 0.50 men.");
    EXPECT_EQ(record.comments, std::vector<std::string>{"Club game"});
    ASSERT_EQ(record.notes.size(), 3u);
    const MoveNote& first = record.notes[0];
    EXPECT_EQ(first.nags, (std::vector<int>{NAG_GOOD, NAG_BLUNDER}));  // the author's own ?? stays
    EXPECT_EQ(first.engine.nag, NAG_BLUNDER);
    // Evaluations are held as whole hundredths of a man, so -1.20 becomes -120 and 0.5 below
    // becomes 50.
    EXPECT_EQ(first.engine.eval, -120);
    EXPECT_EQ(first.comments, std::vector<std::string>{"too early"});
    // The line marked [%engine] replaces 22-18, so its moves are spelled out from the position
    // before that move, `positions[0]`.
    EXPECT_EQ(line_texts(record.game.positions[0], first.engine.line, false),
              (std::vector<std::string>{"21-17", "9-13"}));
    ASSERT_EQ(first.variations.size(), 1u);  // the author's; the engine's is apart
    EXPECT_EQ(record.notes[1].engine.eval, 50);
    // The evaluation is taken out of the comment it shared with the clock, and the rest of that
    // comment stays.
    EXPECT_EQ(record.notes[1].comments, std::vector<std::string>{"[%clk 0:01:00]"});
    // Not a number of men: the author's text, whole.
    EXPECT_FALSE(record.notes[2].engine.eval.has_value());
    EXPECT_EQ(record.notes[2].comments, std::vector<std::string>{"[%eval #3]"});
    expect_round_trip(text);
}

TEST(PdnNotes, EvaluationsAreWrittenInHundredthsOfAMan) {
    const struct {
        int hundredths;
        const char* text;
    } cases[] = {{0, "0.00"}, {35, "0.35"}, {-5, "-0.05"}, {-120, "-1.20"}, {2499, "24.99"}};
    // The row with -5 matters most: its whole part is zero, so the minus sign is lost if the
    // number is simply split by division. Two decimals are printed even for 0.
    for (const auto& c : cases) EXPECT_EQ(eval_text(c.hundredths), c.text);
    // Spaces inside the brackets and around them are accepted. -0.175 is 17.5 hundredths below
    // zero, a tie that shows which way the rounding goes.
    const GameRecord record = read_ok("1. 22-18 { [%eval -0.175 ] } *").at(0);
    EXPECT_EQ(record.notes.at(0).engine.eval, -18);  // rounded half away from zero
}

// Brackets where a reader does not expect them once made it loop for ever.
TEST(PdnNotes, NestedCommentsAndStrayClosingBracketsAreReadThrough) {
    // In the first row the nested comment follows 8x15, the fourth move, so the first move has no
    // comment. The other rows put stray '}' signs between moves, after a comment and inside a
    // variation, and none of them may end the game.
    const struct {
        const char* text;
        std::vector<std::string> first_comments;
    } cases[] = {
        {"1. 22-18 11-15 2. 18x11 8x15 {a comment {nested} here} 3. 23-18 *", {}},
        {"1. 22-18 } 11-15 2. 18x11 8x15 3. 23-18 *", {}},
        {"1. 22-18 {a} }} 11-15 2. 18x11 (2. 21-17 } 9-13) 8x15 3. 23-18 *", {"a"}},
    };
    for (const auto& c : cases) {
        const std::vector<GameRecord> read = read_ok(c.text);
        ASSERT_EQ(read.size(), 1u) << c.text;
        EXPECT_EQ(read[0].game.moves.size(), 5u) << c.text;
        // A game without annotations may have an empty `notes`, so it is tested before the first
        // element is used.
        EXPECT_EQ(read[0].notes.empty() ? std::vector<std::string>{} : read[0].notes[0].comments, c.first_comments)
            << c.text;
        expect_round_trip(c.text);
    }
    // An inner pair of braces belongs to the comment, and only the outer closing brace ends it.
    EXPECT_EQ(read_ok("1. 22-18 {a {b} c} *")[0].notes.at(0).comments, std::vector<std::string>{"a {b} c"});
}

// Found by fuzzing: a token of two move numbers in a variation, a result with
// a number in front, a comment of any bytes, a word that begins with '%'
// after a line break, a line comment holding a brace.
TEST(PdnNotes, OddTextReadsBackAsItWasWritten) {
    // The literal is cut into pieces where a digit follows an escape: a hex escape takes in all
    // the hex digits after it, so "\x00" directly followed by "16" would be read as one number.
    const char bytes[] =
        "1. 22-18 11-15 2. 18x11 8x15 {a cgmmen\x8c\xd9{nested}=\xbd=,==\xbd=======s\x9c"
        "\xd1\xbc\xff\x7f\x00\x00========#26 4-8 A15. 27-23 9-1s*16. \x0a\x00"
        "16. \x0a\x00\x00\x00"
        "13 . 20-10 8[%eval 9 8. 20-10 8[%eval 9]\x0a"
        "1. 22x15 *\x0a"
        "} 3. 23-18 *";
    // The byte array goes in with its size, as it contains NULs. In the last row cd4 is ambiguous
    // between the man on c3 and the king on c5, so the words after it are kept as text; a '%' that
    // began a line could then be taken for a line like "% produced by hand".
    const std::string cases[] = {
        "1. 22-18 11-15 (1... 9-13 1002024.05. 2. 18-14) 2. 18x11 *",
        "1. 22-18 11-15 2. 18x11 (2.1-1 21-17) 8x15 *",
        "1. 22-18 11-15 2. 18x11 (2.* 21-17) 8x15 *",
        std::string(bytes, sizeof bytes - 1),
        "1. 22-18 11-15 ; a } brace\n2. 18x11 *",
        "[FEN \"W:W22,K14:B1\"]\n1. cd4 %x b8-a7 %y %z *",
    };
    for (const std::string& text : cases) {
        // A failure is reported at a line of the shared helper, so the trace is what tells which
        // text caused it.
        SCOPED_TRACE(text);
        expect_round_trip(text);
    }
}

// A file read in pieces: games across the pieces' seams and one longer than
// a piece come out as from the whole text.
class PdnFiles : public testing::Test {
protected:
    // The folder is named after the running test, so tests of this class run side by side do not
    // share files. It is removed before it is created in case an interrupted run left something
    // behind.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tavrin-pdn-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path(const char* name) const { return (folder_ / name).string(); }
    // Returns the text even when the read failed; the failure is recorded and the comparisons that
    // follow will then fail too.
    static std::string content(const std::string& path) {
        std::string text, error;
        EXPECT_TRUE(read_text_file(path, text, error)) << error;
        return text;
    }
    // Binary mode keeps line breaks and bytes exactly as given, which the comparisons of whole
    // files rely on. The temporary stream is closed at the end of the statement, so the file is
    // complete before a test opens it.
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // One game added at the end of the collection, as a host saving a game does.
    static bool add_game(const std::string& path, const GameRecord& record, std::string& error) {
        PdnCollection collection;
        return open_pdn_collection(path, collection, error) && save_pdn_collection(collection, {record}, false, error);
    }
    std::filesystem::path folder_;
};

TEST_F(PdnFiles, AFileReadInPiecesGivesTheGamesOfTheWholeText) {
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < 3000; ++i) {
        // The comment's length runs from 0 to 96 and starts over, so game boundaries fall at
        // shifting offsets and not at one regular distance from the seams.
        text += "[Event \"" + std::to_string(i) + "\"]\n1. 22-18 {" + std::string(static_cast<size_t>(i % 97), 'c') +
                "} 11-15 2. 18x11 8x15 1-0\n\n";
        // 1501 numbered games come before it, so the long one is number 1502, and the total is
        // 3001.
        if (i == 1500) text += "[Event \"long\"]\n1. 22-18 {" + std::string(200'000, 'x') + "} *\n\n";
    }
    const std::string file = path("many.pdn");
    write(file, text);
    PdnReader from_file;
    std::string error;
    ASSERT_TRUE(from_file.open(file, error)) << error;
    PdnReader from_text(text);
    int games = 0;
    // The reader over the whole text sets the pace and the file reader has to match it game by
    // game, in number, line and text. A seam that lost a line break would show in the line numbers
    // first.
    for (PdnGameText a, b; from_text.next(a); ++games) {
        ASSERT_TRUE(from_file.next(b)) << games;
        ASSERT_EQ(a.number, b.number);
        ASSERT_EQ(a.line, b.line);
        ASSERT_EQ(a.text, b.text) << a.number;
    }
    PdnGameText extra;
    EXPECT_FALSE(from_file.next(extra));
    // `next` returns false at the end and also when reading fails, so the empty error is what
    // shows that the end was really reached.
    EXPECT_TRUE(from_file.error().empty()) << from_file.error();
    EXPECT_EQ(games, 3001);
    GameRecord record;
    int total = 0;
    ASSERT_TRUE(read_pdn_file_game(file, 1502, DEFAULT_MOVE_CAP, record, total, error)) << error;
    EXPECT_EQ(total, 3001);
    EXPECT_EQ(tag_text(record, "Event"), "long");
    EXPECT_EQ(record.notes.at(0).comments.at(0).size(), 200'000u);
}

TEST_F(PdnFiles, AppendedGameKeepsTheGamesBeforeIt) {
    const std::string file = path("games.pdn");
    write(file, THREE_GAMES);
    GameRecord record = record_of(game_of(START_FEN, {"c3-d4", "f6-g5"}));
    set_tag(record, "Event", "Four");
    std::string error;
    ASSERT_TRUE(add_game(file, record, error)) << error;
    const std::string text = content(file);
    // The old part is compared byte for byte, and its second game is not legal. Adding a game
    // therefore must not parse the old ones and write them out again.
    EXPECT_EQ(text.substr(0, std::string(THREE_GAMES).size()), THREE_GAMES);
    EXPECT_EQ(count_pdn_games(text), 4);
    GameRecord last;
    int total = 0;
    // Number 0 asks for the last game, which has to be the one just added.
    ASSERT_TRUE(read_pdn_game(text, 0, DEFAULT_MOVE_CAP, last, total, error)) << error;
    EXPECT_EQ(tag_text(last, "Event"), "Four");
    EXPECT_EQ(whole_moves(last.game), whole_moves(record.game));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);
}

TEST_F(PdnFiles, AGameAddedToAnOldFileLeavesItAllInUtf8) {
    const std::string file = path("old.pdn");
    write(file, "[White \"\xC8\xE2\xE0\xED\xEE\xE2\"]\n1. 22-18 *\n");
    std::string error;
    ASSERT_TRUE(add_game(file, record_of(game_of(START_FEN, {"c3-d4"})), error)) << error;
    const std::string text = content(file);
    // The added game is written in UTF-8. Left in its old encoding, the first game would share a
    // file with it and no single encoding would fit both, so the old text is converted as well.
    EXPECT_TRUE(text.starts_with("[White \"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\"]")) << text;
    EXPECT_EQ(count_pdn_games(text), 2);
}

TEST_F(PdnFiles, SavingAGameAgainReplacesOnlyThatGame) {
    const std::string file = path("games.pdn");
    write(file, "[Event \"Earlier\"]\n1. 22-18 *\n");
    PdnCollection collection;
    std::string error;
    ASSERT_TRUE(open_pdn_collection(file, collection, error)) << error;
    // The collection remembers what was in the file when it was opened. Each save writes that part
    // followed by the current game, so one collection object must be kept for as long as the game
    // is being saved.
    EXPECT_EQ(collection.earlier_games, 1);
    Game game = game_of(START_FEN, {"c3-d4"});
    for (const char* move : {"f6-g5", "b2-c3"}) {
        // Saved before the move is added, so the file receives the game with one move, then with
        // two, and with three after the loop. Appending at each save would leave four games in the
        // file instead of two.
        ASSERT_TRUE(save_pdn_collection(collection, {record_of(game)}, false, error)) << error;
        add_move(game, entered(current_position(game), move));
    }
    ASSERT_TRUE(save_pdn_collection(collection, {record_of(game)}, false, error)) << error;
    const std::vector<GameRecord> records = read_ok(content(file));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(tag_text(records[0], "Event"), "Earlier");
    EXPECT_EQ(records[1].game.moves.size(), 3u);
}

TEST_F(PdnFiles, RefusesPathsItCannotKeepWhole) {
    write(path("notes.txt"), "shopping: milk, bread\n");
    write(path("blank.pdn"), "\n\n");
    // A file of empty lines is accepted, as there is nothing in it to lose, and so is a path that
    // does not exist yet as long as its folder does. Text without a game is refused, because it is
    // probably not a collection at all.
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
    // The refusal must leave the file as it was, so its content is read again.
    EXPECT_EQ(content(path("notes.txt")), "shopping: milk, bread\n");
    EXPECT_FALSE(std::filesystem::exists(path("new.pdn")));  // checked, not created
}

TEST_F(PdnFiles, ReadingSaysWhyItCannot) {
    std::string text, error;
    EXPECT_FALSE(read_text_file(path("absent.pdn"), text, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // A directory needs its own check: on Linux it can often be opened for reading like a file and
    // fails only at the first read, which would give a less helpful reason or look like an empty
    // file.
    EXPECT_FALSE(read_text_file(folder_.string(), text, error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    PdnReader reader;
    // The piecewise reader opens files by itself, so it is checked separately for the same reason
    // text.
    EXPECT_FALSE(reader.open(folder_.string(), error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavrin::host
