// The levels on the command line: --level for play and match, the engine it
// sets, the random mover, and the seed that makes a game replay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_support.h"
#include "host/text_file.h"

namespace tavrin::cli {
namespace {

// Checks --level and --seed on play and match, first by command lines that must be refused, then
// by games played for real. The game tests write PDN files through the LevelGames fixture, read
// them back, and look for the engine names in the tags. To test replay they run the same command
// twice and compare only the move text that moves_of cuts out. Each run writes to a path of its
// own from next_path, which is also how the fixture knows what to remove.
TEST(LevelOptions, BadLevelsAreRefusedBeforeAnyGame) {
    const struct {
        const CommandEntry* command;
        std::vector<std::string> words;
        // A part of standard error; some entries stop before the range because another case
        // already spells it out.
        std::string error;
    } cases[] = {
        {&play_command, {"--level", "0"}, "bad value '0' for --level: a whole number from 1 to 8"},
        {&play_command, {"--level", "9"}, "bad value '9' for --level: a whole number from 1 to 8"},
        {&play_command, {"--level", "easy"}, "bad value 'easy' for --level: a whole number from 1 to 8"},
        {&play_command, {"--level", " 3"}, "bad value ' 3' for --level"},
        {&play_command, {"--engine", "x.so", "--level", "3"}, "--level is for the built-in engine: 'x.so' has none"},
        {&play_command, {"--seed", "-1"}, "bad value '-1' for --seed: a whole number from 0 to 4294967295"},
        {&match_command, {"--level", "0"}, "bad value '0' for --level: a whole number from 1 to 8"},
        {&match_command,
         {"--engine", "builtin", "--level", "9"},
         "bad value '9' for --level: a whole number from 1 to 8"},
        {&match_command,
         {"--engine", "builtin", "--level", "3", "--level", "4"},
         "--level is given twice for engine 1: give it once after each --engine"},
        {&match_command,
         {"--engine", "builtin", "--engine", "builtin", "--level", "2", "--level", "5"},
         "--level is given twice for engine 2"},
        {&match_command,
         {"--engine", "random", "--level", "2"},
         "--level is for the built-in engine: 'random' has none"},
        {&match_command,
         {"--engine", "builtin", "--engine", "y.so", "--level", "2"},
         "--level is for the built-in engine: 'y.so' has none"},
        {&match_command, {"--seed", "4294967296"}, "bad value '4294967296' for --seed"},
    };
    for (const auto& c : cases) {
        const CommandRun run = run_command(*c.command, c.words);
        EXPECT_EQ(run.status, 2) << c.words[0];
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // A refused line must not get as far as printing anything about games.
        EXPECT_EQ(run.out.find("games"), std::string::npos) << run.out;
    }
}

// Gives each test a series of numbered PDN paths and the means to read them back; the files handed
// out are removed after the test, whether it passed or not.
class LevelGames : public testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id both go into the prefix, so tests run side by side in
        // separate processes never write to the same file.
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        base_ =
            std::filesystem::temp_directory_path() / ("tavrin-levels-" + std::to_string(getpid()) + "-" + test->name());
    }
    void TearDown() override {
        // Goes by the number of paths handed out, not by what was written; removing a file that
        // does not exist is no error, so a run that failed before writing does no harm here.
        for (int i = 0; i < files_; ++i) std::filesystem::remove(path(i));
    }
    std::string path(int i) const { return base_.string() + "-" + std::to_string(i) + ".pdn"; }
    // The count goes up after its old value is used: the first call gives number 0 and leaves
    // files_ at 1, just what the loop in TearDown needs.
    std::string next_path() { return path(files_++); }
    static std::string read(const std::string& file) {
        std::string text, error;
        // A failed read is recorded but does not stop the test, so the caller may go on with
        // whatever text there is.
        EXPECT_TRUE(host::read_text_file(file, text, error)) << error;
        return text;
    }
    // The moves of a PDN text: what follows its last tag.
    static std::string moves_of(const std::string& pdn) {
        std::string moves;
        size_t at = 0;
        // Each game's moves start at a line beginning with 1. and run to the next blank line. From
        // a tag, a blank line, then "1. 22-18 *", the piece taken is the newline and "1. 22-18 *";
        // several games in one file are joined in file order.
        while ((at = pdn.find("\n1.", at)) != std::string::npos) {
            // The search can start at the newline before the 1. because the character after it is
            // a digit, so the blank line above the moves is never taken for their end.
            const size_t end = pdn.find("\n\n", at);
            moves += pdn.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // With no blank line after the last game the rest of the text was taken, and starting
            // from the end of the text makes the next find fail and the loop stop.
            at = end == std::string::npos ? pdn.size() : end;
        }
        return moves;
    }

    // Only a prefix, set in SetUp; path adds the number and the extension.
    std::filesystem::path base_;
    // Both the next free number and the count of paths to remove.
    int files_ = 0;
};

// Plays three games that differ only in their seeds, 7, 7 and 8: the first two must have the same
// moves and the third must not, which shows that the seed is really used.
TEST_F(LevelGames, PlayReplaysALevelGameFromItsSeed) {
    std::string records[3];
    const char* seeds[3] = {"7", "7", "8"};
    for (int i = 0; i < 3; ++i) {
        const std::string pdn = next_path();
        const CommandRun run =
            run_command(play_command, {"--white", "engine", "--black", "engine", "--level", "2", "--seed", seeds[i],
                                       "--time", "5", "--max-moves", "12", "--pdn", pdn});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("level 2: "), std::string::npos) << run.out;
        records[i] = read(pdn);
        EXPECT_NE(records[i].find("[White \"Tavrin variklis v1.1 (level 2)\"]"), std::string::npos) << records[i];
    }
    EXPECT_EQ(moves_of(records[0]), moves_of(records[1]));
    EXPECT_NE(moves_of(records[0]), moves_of(records[2]));
    // Two empty texts are equal as well, so this makes sure that moves were found at all.
    EXPECT_FALSE(moves_of(records[0]).empty());
}

// A --level belongs to the --engine before it, and one that stands before any --engine goes to the
// first engine, as the second case shows with level 3.
TEST_F(LevelGames, MatchLevelsGoToTheEngineBeforeThemAndReplayFromTheSeed) {
    const struct {
        std::vector<std::string> engines;
        // The name expected as White in the record; second is the one expected as Black.
        const char* first;
        const char* second;
        bool replays;         // the full engine's moves are by time, the levels' by their seed
        const char* seconds;  // the levels here finish long before theirs
    } cases[] = {
        {{"--engine", "builtin", "--level", "1", "--engine", "random"},
         "Tavrin variklis v1.1 (builtin, level 1)",
         "Random mover",
         true,
         "5"},
        {{"--level", "3", "--engine", "builtin", "--engine", "builtin", "--level", "2"},
         "Tavrin variklis v1.1 (builtin, level 3)",
         "Tavrin variklis v1.1 (builtin, level 2)",
         true,
         "5"},
        // Two engines of one name are told apart, the first A, the second B.
        {{"--engine", "builtin", "--level", "2", "--engine", "builtin", "--level", "2"},
         "Tavrin variklis v1.1 (builtin, level 2, A)",
         "Tavrin variklis v1.1 (builtin, level 2, B)",
         true,
         "5"},
        {{"--engine", "builtin", "--engine", "builtin", "--level", "4"},
         "Tavrin variklis v1.1 (builtin)",
         "Tavrin variklis v1.1 (builtin, level 4)",
         false,
         "0.01"},
    };
    for (const auto& c : cases) {
        std::string records[2];
        // Every pairing is played twice with the same words, each time into a new file, so the two
        // records can be compared.
        for (std::string& record : records) {
            const std::string pdn = next_path();
            std::vector<std::string> words = c.engines;
            // --pdn has to stay last in this list, since the path pushed after the loop is its
            // value.
            for (const char* word : {"--games", "2", "--time", c.seconds, "--max-moves", "10", "--concurrency", "2",
                                     "--seed", "11", "--pdn"})
                words.push_back(word);
            words.push_back(pdn);
            const CommandRun run = run_command(match_command, words);
            EXPECT_EQ(run.status, 0) << run.err;
            record = read(pdn);
            // The file holds two games, and find is content if one of them carries the tag.
            EXPECT_NE(record.find(std::string("[White \"") + c.first + "\"]"), std::string::npos) << record;
            EXPECT_NE(record.find(std::string("[Black \"") + c.second + "\"]"), std::string::npos) << record;
        }
        if (c.replays) {
            // moves_of joins both games, so with two played at once the order in which they are
            // written has to repeat too, not only their moves.
            EXPECT_EQ(moves_of(records[0]), moves_of(records[1]));
        }
    }
}

}  // namespace
}  // namespace tavrin::cli
