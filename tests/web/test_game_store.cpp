// The board's games file: games saved and read back, someone else's games
// kept byte for byte, a file that is not PDN never written, a game's key
// staying its entry, the list newest first, a failed write told.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/game.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/position_text.h"
#include "host/text_file.h"
#include "web/game_store.h"
#include "web/session_table.h"

namespace tavrin::web {
namespace {

// A foreign game as a person might write it: odd spacing, a comment before
// the tags, a comment between moves.
constexpr const char* FOREIGN =
    "{ from the club's book }\n[Event  \"Club\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n"
    "[Result \"1-0\"]\n\n1. c3-d4   {sharp} f6-g5 1-0\n";

// One of the board's games: its moves from the start, its key and the
// time of its save in tags, as the session writes it.
std::string board_game(const std::string& key, const std::vector<std::string>& moves, const std::string& saved,
                       const std::string& white = "Human") {
    // Each text goes through three steps: it is parsed into an entry, matched against the last
    // position reached, then added. The order matters, because add_move provides the position the
    // next text is matched against: "f6-g5" is Black's move and fits once "c3-d4" has been added.
    // The checks are EXPECT, since an ASSERT cannot leave a function that returns a value.
    host::Position start;
    std::string error;
    EXPECT_TRUE(host::parse_game_fen(host::START_FEN, start, error)) << error;
    host::Game game = host::new_game(start);
    for (const std::string& text : moves) {
        host::MoveEntry entry;
        Move move{};
        EXPECT_TRUE(host::parse_move_entry(text, entry, error)) << text;
        EXPECT_TRUE(host::find_entered_move(entry, game.positions.back(), move, error)) << text;
        host::add_move(game, move);
    }
    // The key tag has to hold the key the test hands to save(), because a store opened later finds
    // the game in the file by it. The last argument of write_pdn gives algebraic squares, the form
    // in which the tests search the file, as with "c3-b4".
    host::GameRecord record = host::record_of(game);
    host::set_tag(record, "White", white);
    host::set_tag(record, GAME_KEY_TAG, key);
    host::set_tag(record, GAME_SAVED_TAG, saved);
    return host::write_pdn(record, true);
}

// What the list shows of a game, handed to save() beside its text. The key is left unset here and
// still comes back filled from list(), so the store supplies it. The number of plies is whatever
// the caller passes; nothing here derives it from the moves.
StoredGame summary(const std::string& saved, int plies, const std::string& white = "Human") {
    StoredGame game;
    game.white = white;
    game.black = "Tavrin";
    game.result = "*";
    game.saved = saved;
    game.plies = plies;
    return game;
}

// Gives a test one path that it can open several times in a row. Closing a store finishes its
// writes, so the tests end a scope to get a complete file and open the path again to see what was
// really kept.
class GameStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("tavrin-store-" + new_session_id());
        // A folder that does not exist yet: the store makes it.
        path_ = (folder_ / "data" / "games.pdn").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Hands back null after recording the failure, since EXPECT does not leave the function; the
    // reason then stands in the test's output.
    std::unique_ptr<GameStore> open() {
        std::string error;
        auto store = GameStore::open(path_, error);
        EXPECT_TRUE(store) << error;
        return store;
    }

    // Makes the folder itself, because it runs before a store has been opened on the path. A
    // failed ASSERT leaves this helper and not the test that called it.
    void write_file(const std::string& text) {
        std::filesystem::create_directories(folder_ / "data");
        std::string error;
        ASSERT_TRUE(host::replace_text_file(path_, text, error)) << error;
    }

    // Reads what is on the disk at this moment. A test whose store is still open calls flush()
    // first, so that writes still waiting are in the file.
    std::string file_text() {
        std::string text, error;
        EXPECT_TRUE(host::read_text_file(path_, text, error)) << error;
        return text;
    }

    std::filesystem::path folder_;
    std::string path_;
};

// The keys have one length and differ, so a search of the file for one of them cannot hit another.
const std::string KEY_A = "0123456789abcdef0123456789abcdef";
const std::string KEY_B = "fedcba9876543210fedcba9876543210";
const std::string KEY_C = "00000000000000000000000000000001";

TEST_F(GameStoreTest, AGameSavedIsReadBackAfterTheStoreIsOpenedAgain) {
    const std::string text = board_game(KEY_A, {"c3-d4", "f6-g5"}, "2027-01-02 06:00:00");
    {
        const auto store = open();
        ASSERT_TRUE(store);
        store->save(KEY_A, text, summary("2027-01-02 06:00:00", 2));
    }  // closed: its writes done
    const auto store = open();
    ASSERT_TRUE(store);
    std::string stored;
    ASSERT_TRUE(store->find(KEY_A, stored));
    // The store ends an entry with exactly one newline, whatever the text ended with: a text
    // ending in "*\n\n" is cut after the asterisk and given back as "*\n".
    EXPECT_EQ(stored, text.substr(0, text.find_last_not_of('\n') + 1) + "\n");
    host::GameRecord record;
    int total = 0;
    std::string error;
    ASSERT_TRUE(host::read_pdn_game(stored, 1, host::DEFAULT_MOVE_CAP, record, total, error)) << error;
    EXPECT_EQ(record.game.moves.size(), 2u);
    size_t count = 0;
    const auto listed = store->list(0, 10, count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(listed[0].key, KEY_A);
    EXPECT_EQ(listed[0].plies, 2);
    EXPECT_EQ(listed[0].white, "Human");
    EXPECT_EQ(listed[0].saved, "2027-01-02 06:00:00");
    EXPECT_FALSE(store->find(KEY_B, stored));
}

TEST_F(GameStoreTest, SomeoneElsesGamesAreKeptByteForByte) {
    write_file(FOREIGN);
    const auto store = open();
    ASSERT_TRUE(store);
    // Added, then replaced twice: the foreign text stays as it was, ahead.
    for (const auto& moves : std::vector<std::vector<std::string>>{{"c3-d4"}, {"c3-d4", "f6-g5"}, {"c3-b4"}})
        store->save(KEY_A, board_game(KEY_A, moves, "2027-01-02 06:00:00"), summary("2027-01-02 06:00:00", 1));
    store->flush();
    const std::string text = file_text();
    EXPECT_TRUE(text.starts_with(FOREIGN)) << text;
    EXPECT_NE(text.find("c3-b4"), std::string::npos) << text;
    // The search starts behind the foreign text, because that game holds f6-g5 itself. Behind it
    // the move could come from the second save alone, which the third one, c3-b4 under the same
    // key, has to have replaced.
    EXPECT_EQ(text.find("f6-g5", std::string(FOREIGN).size()), std::string::npos) << "replaced, not added: " << text;
    size_t count = 0;
    store->list(0, 10, count);
    EXPECT_EQ(count, 1u) << "a game without the board's key is not listed as the board's";
}

TEST_F(GameStoreTest, AFileThatIsNotPdnIsNeverWritten) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The binary text is built with its length, 10, because it holds zero bytes at which a plain C
    // string would end. Its literal is split after \x7f since E and F are hexadecimal digits and
    // would be read as part of the escape.
    for (const Case& bad :
         {Case{"plain text", "shopping list: milk, bread\n"}, Case{"binary", std::string("\x7f"
                                                                                         "ELF\x02\x01\x01\0\0\0",
                                                                                         10)}}) {
        write_file(bad.text);
        std::string error;
        EXPECT_FALSE(GameStore::open(path_, error)) << bad.what;
        EXPECT_FALSE(error.empty()) << bad.what;
        EXPECT_EQ(file_text(), bad.text) << bad.what;
    }
    // A folder where the file should be.
    std::filesystem::remove(path_);
    std::filesystem::create_directories(path_);
    std::string error;
    EXPECT_FALSE(GameStore::open(path_, error));
    EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST_F(GameStoreTest, AGamesKeyStaysItsEntryAcrossSavesAndReopenings) {
    write_file(FOREIGN);
    {
        const auto store = open();
        store->save(KEY_A, board_game(KEY_A, {"c3-d4"}, "2027-01-02 06:00:00"), summary("2027-01-02 06:00:00", 1));
        store->save(KEY_B, board_game(KEY_B, {"e3-f4"}, "2027-01-02 06:01:00"), summary("2027-01-02 06:01:00", 1));
    }
    const std::string before = file_text();
    {
        // Opened again, the first game played on: it is written where it
        // stood, the game after it untouched.
        const auto store = open();
        store->save(KEY_A, board_game(KEY_A, {"c3-d4", "f6-g5"}, "2027-01-02 06:02:00"),
                    summary("2027-01-02 06:02:00", 2));
    }
    const std::string after = file_text();
    // The tag's name and opening quote are part of the search, so what is counted is entries.
    // Equal results of find and rfind mean a single hit, or none at all when both are npos, which
    // is why the second check below is needed.
    const std::string key_tag = std::string("[") + GAME_KEY_TAG + " \"";
    for (const std::string& key : {KEY_A, KEY_B}) {
        EXPECT_EQ(after.find(key_tag + key), after.rfind(key_tag + key)) << "one entry for " << key;
        EXPECT_NE(after.find(key_tag + key), std::string::npos) << key;
    }
    EXPECT_LT(after.find(KEY_A), after.find(KEY_B));
    // From the second key to the end of the file the bytes must match, though the first game has
    // grown by a move in front of them.
    EXPECT_EQ(after.substr(after.find(KEY_B)), before.substr(before.find(KEY_B)));
    EXPECT_TRUE(after.starts_with(FOREIGN));
    // As many blank lines between the games however often the file is read and written.
    {
        const auto store = open();
        store->save(KEY_A, board_game(KEY_A, {"c3-d4", "f6-g5"}, "2027-01-02 06:02:00"),
                    summary("2027-01-02 06:02:00", 2));
    }
    EXPECT_EQ(file_text(), after);
}

TEST_F(GameStoreTest, TheListIsNewestFirstAPageAtATime) {
    // The letters A, B and C are in the summaries alone; the games' own White tag says "Human" in
    // all three texts. That is why the list read from the file again is compared by keys further
    // down.
    const auto store = open();
    // Saved out of order; C and A in the same second, C later in the file.
    store->save(KEY_A, board_game(KEY_A, {"c3-d4"}, "2027-01-02 06:00:00"), summary("2027-01-02 06:00:00", 1, "A"));
    store->save(KEY_B, board_game(KEY_B, {"c3-d4"}, "2027-01-03 06:00:00"), summary("2027-01-03 06:00:00", 1, "B"));
    store->save(KEY_C, board_game(KEY_C, {"c3-d4"}, "2027-01-02 06:00:00"), summary("2027-01-02 06:00:00", 1, "C"));
    struct Case {
        size_t from, limit;
        std::vector<std::string> whites;
    };
    // Pages count from 0. B has the latest day; C and A share a time, and the one saved later goes
    // first. Starting at 5, past the three games, gives an empty page and still the full total.
    for (const Case& page : {Case{0, 10, {"B", "C", "A"}}, Case{0, 2, {"B", "C"}}, Case{2, 2, {"A"}}, Case{5, 2, {}}}) {
        size_t total = 0;
        std::vector<std::string> whites;
        for (const StoredGame& game : store->list(page.from, page.limit, total)) whites.push_back(game.white);
        EXPECT_EQ(total, 3u);
        EXPECT_EQ(whites, page.whites) << "from " << page.from << ", " << page.limit;
    }
    // The order survives the file read again, from the games' own tags.
    store->flush();
    const auto again = open();
    size_t total = 0;
    std::vector<std::string> keys;
    for (const StoredGame& game : again->list(0, 10, total)) keys.push_back(game.key);
    EXPECT_EQ(keys, (std::vector<std::string>{KEY_B, KEY_C, KEY_A}));
}

TEST_F(GameStoreTest, AFailedWriteIsToldAndTheGameWrittenWithTheNext) {
    const auto store = open();
    ASSERT_TRUE(store);
    // The folder replaced by a file: nothing can be written in it.
    std::filesystem::remove_all(folder_ / "data");
    std::FILE* blocker = std::fopen((folder_ / "data").string().c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    // Three outcomes can be told apart: the text stays as it is when the callback never ran,
    // becomes empty after a write that succeeded, and holds a reason after one that failed. It is
    // read after flush(), by which time the callback has run.
    std::string told = "not called";
    store->save(KEY_A, board_game(KEY_A, {"c3-d4"}, "2027-01-02 06:00:00"), summary("2027-01-02 06:00:00", 1),
                [&told](const std::string& error) { told = error; });
    store->flush();
    EXPECT_NE(told, "not called");
    EXPECT_FALSE(told.empty());
    std::filesystem::remove(folder_ / "data");
    std::filesystem::create_directories(folder_ / "data");
    store->save(KEY_B, board_game(KEY_B, {"e3-f4"}, "2027-01-02 06:01:00"), summary("2027-01-02 06:01:00", 1),
                [&told](const std::string& error) { told = error; });
    store->flush();
    EXPECT_EQ(told, "");
    // The first game was not saved a second time by the test, so finding its key shows that the
    // store held on to it and wrote it along with the second.
    const std::string text = file_text();
    EXPECT_NE(text.find(KEY_A), std::string::npos) << "the game whose write failed is not lost";
    EXPECT_NE(text.find(KEY_B), std::string::npos);
}

// The body is left out on Windows, where setenv and unsetenv do not exist; the test then passes
// empty.
TEST(GamesFolder, FollowsTheDataFolderOfTheEnvironment) {
#if !defined(_WIN32)
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    // The values are copied at once, because setenv may change the text getenv points to. The two
    // pointers serve afterwards just to tell whether a variable was set, so that one which was
    // unset stays so at the end.
    const std::string saved_home = home ? home : "", saved_data = data ? data : "";
    struct Case {
        const char* data;  // null: unset
        std::string expected;
    };
    setenv("HOME", "/home/player", 1);
    // An absolute XDG_DATA_HOME is used as it stands; a relative one counts as unset and the path
    // falls back to the home folder.
    for (const Case& environment :
         {Case{nullptr, "/home/player/.local/share/tavrin/games.pdn"}, Case{"/data", "/data/tavrin/games.pdn"},
          Case{"relative", "/home/player/.local/share/tavrin/games.pdn"}}) {
        if (environment.data) setenv("XDG_DATA_HOME", environment.data, 1);
        else unsetenv("XDG_DATA_HOME");
        std::string error;
        EXPECT_EQ(default_games_path(error), environment.expected) << (environment.data ? environment.data : "unset");
    }
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    std::string error;
    EXPECT_EQ(default_games_path(error), "");
    EXPECT_FALSE(error.empty());
    if (home) setenv("HOME", saved_home.c_str(), 1);
    if (data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
#endif
}

}  // namespace
}  // namespace tavrin::web
