// Game records: what is written, and that reading it back gives the same game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "host/game.h"
#include "host_test_support.h"
#include "host/move_entry.h"
#include "host/notation.h"
#include "host/pdn.h"

namespace tavrin::host {
namespace {

Game game_of(const char* fen, const std::vector<std::string>& moves, int move_cap = DEFAULT_MOVE_CAP) {
    Game game = new_game(position_of(fen), move_cap);
    for (const std::string& text : moves) add_move(game, entered(current_position(game), text));
    return game;
}

std::vector<std::string> whole_moves(const Game& game) {
    std::vector<std::string> texts;
    for (const Move& move : game.moves) texts.push_back(move_text(move, true));
    return texts;
}

std::vector<GameRecord> read_ok(const std::string& text, int move_cap = DEFAULT_MOVE_CAP) {
    std::vector<GameRecord> records;
    std::string error;
    EXPECT_TRUE(read_pdn(text, move_cap, records, error)) << error << "\n" << text;
    return records;
}

const char* const OPENING_WITH_EXCHANGE[] = {"c3-d4", "f6-e5", "d4:f6", "g7:e5", "b2-c3", "h6-g5"};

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
            record.white = "Alpha \"A\"";
            record.black = "Beta";
            const std::string text = write_pdn(record, algebraic);
            const std::vector<GameRecord> read = read_ok(text, c.move_cap);
            ASSERT_EQ(read.size(), 1u) << text;
            EXPECT_EQ(whole_moves(read[0].game), whole_moves(record.game)) << text;
            EXPECT_EQ(to_fen(current_position(read[0].game)), to_fen(current_position(record.game)));
            EXPECT_EQ(read[0].game.outcome, record.game.outcome) << text;
            EXPECT_EQ(read[0].result, record.result) << text;
            EXPECT_EQ(read[0].termination, record.termination) << text;
            EXPECT_EQ(read[0].white, "Alpha \"A\"");
            EXPECT_EQ(read[0].black, "Beta");
            EXPECT_NE(text.find("[GameType \"25\"]"), std::string::npos) << text;
            EXPECT_EQ(text.find("[FEN ") != std::string::npos, std::string(c.fen) != START_FEN) << text;
        }
    }
}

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

TEST(Pdn, BlackToMoveFirstIsNumberedWithEllipsis) {
    const GameRecord record = record_of(game_of("B:W21,22:B9,10", {"b6-a5", "c3-d4", "a5-b4"}));
    const std::string text = write_pdn(record, false);
    EXPECT_NE(text.find("[FEN \"B:W21,22:B9,10\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("1... 9-13 2. 22-18 13-17 *"), std::string::npos) << text;
}

TEST(Pdn, AmbiguousCaptureIsWrittenWhole) {
    const GameRecord record = record_of(game_of("W:W22:B18,10,9,17", {"c3:e5:c7:a5:c3"}));
    EXPECT_NE(write_pdn(record, false).find("1. 22x15x6x13x22 1-0"), std::string::npos)
        << write_pdn(record, false);
}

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
    EXPECT_EQ(whole_moves(records[0].game),
              (std::vector<std::string>{"c3-d4", "f6-e5", "d4:f6", "g7:e5", "b2-c3"}));
    EXPECT_EQ(records[0].result, Outcome::white_wins);
    EXPECT_EQ(records[1].event, "Second");
    EXPECT_EQ(whole_moves(records[1].game), (std::vector<std::string>{"b6-a5", "c3-d4"}));
    EXPECT_EQ(records[1].result, Outcome::black_wins);
    EXPECT_EQ(records[2].result, Outcome::ongoing);
    EXPECT_EQ(records[2].game.moves.size(), 1u);
}

TEST(Pdn, ReplayDecidesTheEndFromTheRules) {
    // The record claims nothing, but the last move left Black without pieces.
    const std::vector<GameRecord> records = read_ok("[FEN \"W:W22:B18\"]\n1. 22x15 *\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].game.outcome, Outcome::white_wins);
    EXPECT_EQ(records[0].result, Outcome::ongoing);
}

TEST(Pdn, BadRecordsGetAReasonNamingTheGameAndMove) {
    const struct {
        const char* text;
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
        at = found;
    }
    EXPECT_EQ(read_ok(text)[0].site, "Vilnius");
}

const char* const THREE_GAMES =
    "[Event \"One\"]\n1. 22-18 *\n\n"
    "[Event \"Two\"]\n1. 22-18 11-15 2. 18-14 *\n\n"  // broken: 18-14 is not legal
    "[Event \"Three\"]\n1. 21-17 9-13 *\n";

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
        EXPECT_EQ(total, 3);
        EXPECT_NE((c.ok ? record.event : error).find(c.event_or_reason), std::string::npos)
            << c.number << ": " << error;
    }
}

// A folder of its own under the system's temporary folder, removed after the test.
class PdnFiles : public testing::Test {
protected:
    void SetUp() override {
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

TEST_F(PdnFiles, SavingAGameAgainReplacesOnlyThatGame) {
    const std::string file = path("games.pdn");
    write(file, "[Event \"Earlier\"]\n1. 22-18 *\n");
    PdnCollection collection;
    std::string error;
    ASSERT_TRUE(open_pdn_collection(file, collection, error)) << error;
    EXPECT_EQ(collection.earlier_games, 1);
    Game game = game_of(START_FEN, {"c3-d4"});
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
    EXPECT_EQ(content(path("notes.txt")), "shopping: milk, bread\n");
    EXPECT_FALSE(std::filesystem::exists(path("new.pdn")));  // checked, not created
}

TEST_F(PdnFiles, ReadingSaysWhyItCannot) {
    std::string text, error;
    EXPECT_FALSE(read_text_file(path("absent.pdn"), text, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(read_text_file(folder_.string(), text, error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavrin::host
