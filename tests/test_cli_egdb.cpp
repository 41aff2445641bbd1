// tavrin egdb as a user runs it: a build into a folder, its check, a probe,
// and the command lines it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_test_support.h"

namespace tavrin::cli {
namespace {

namespace fs = std::filesystem;

// Runs the egdb and serve commands through run_command and compares their exit status, output and
// error text. The first test is one chain: a two-piece build fills the folder that the second
// build, the check and the probes then read, so its steps cannot be reordered. A command line that
// is refused gives status 2, while a probe the folder cannot answer gives 1. The folder names
// carry the process id, which keeps runs at the same time apart.
TEST(CliEgdb, BuildVerifyAndProbe) {
    const fs::path folder = fs::temp_directory_path() / ("tavrin-cli-egdb-" + std::to_string(getpid()));
    // Process ids come round again, so a folder left by an interrupted run may still be here; its
    // files would be kept and the first build would not start from nothing.
    fs::remove_all(folder);
    const std::string dir = folder.string();
    const CommandEntry& egdb = *find_command("egdb");
    const CommandRun build = run_command(egdb, {"build", "--pieces", "2", "--dir", dir});
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_NE(build.out.find("[3/3] MvM"), std::string::npos) << build.out;
    // Again: every file is kept.
    const CommandRun again = run_command(egdb, {"build", "--pieces", "2", "--dir", dir});
    EXPECT_EQ(again.status, 0) << again.err;
    size_t kept = 0;
    // Counts the lines by stepping one character past each hit; when find gives npos the condition
    // ends the loop before at is advanced again.
    for (size_t at = 0; (at = again.out.find("positions  kept from its file", at)) != std::string::npos; ++at) ++kept;
    EXPECT_EQ(kept, 3u) << again.out;

    const CommandRun verify = run_command(egdb, {"verify", "--dir", dir});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    // The 5240 counts both sides to move: king against king 2 x 32 x 31 = 1984, king against man 2
    // x 28 x 31 = 1736, man against man 2 x (28 x 28 - 24) = 1520. A man has 28 squares, as it
    // cannot stand on its crowning row, and 24 squares are open to men of both colours.
    EXPECT_NE(verify.out.find("3 slices, 5240 positions checked, 5240 searched: 0 faults"), std::string::npos)
        << verify.out;

    const struct {
        const char* fen;
        const char* out;
        int status;
    } probes[] = {
        {"W:WKc3:BKd4", "White wins in 1 move (1 ply)\nbest: c3:e5 (22x15) c3:f6 (22x11) c3:g7 (22x8) c3:h8 (22x4)\n",
         0},
        {"B:WKc3:BKd4", "Black wins in 1 move (1 ply)\nbest: d4:b2 (18x25) d4:a1 (18x29)\n", 0},
        // The king on a1 can only step towards h8, where it is taken.
        {"W:WKa1:BKh8",
         "Black wins in 1 move (2 plies)\nbest: a1-b2 (29-25) a1-c3 (29-22) a1-d4 (29-18) a1-e5 (29-15) a1-f6 (29-11) "
         "a1-g7 (29-8)\n",
         0},
        {"W:WK1,K2:BK3", "", 1},  // three pieces: not in this folder
        {"W:WK1:B", "", 1},
    };
    for (const auto& p : probes) {
        const CommandRun run = run_command(egdb, {"probe", "--dir", dir, "--fen", p.fen});
        EXPECT_EQ(run.status, p.status) << p.fen << run.err;
        // The whole output is compared, so the order of the best moves counts too, and a refused
        // probe must print nothing here.
        EXPECT_EQ(run.out, p.out) << p.fen;
        // Holds in both directions: a failed probe must say why, and an answered one must leave
        // standard error empty.
        EXPECT_EQ(run.err.empty(), p.status == 0) << p.fen << run.err;
    }
    fs::remove_all(folder);
}

TEST(CliEgdb, RefusedCommandLines) {
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"solve"}, "unknown action 'solve': build, verify or probe"},
        {{"probe"}, "--fen is needed"},
        {{"build", "--fen", "W:W21:B1"}, "--fen belongs to egdb probe"},
        {{"probe", "--pieces", "3", "--fen", "W:W21:B1"}, "--pieces belongs to egdb build"},
        {{"probe", "--jobs", "2", "--fen", "W:W21:B1"}, "--jobs belongs to egdb build and verify"},
        {{"verify", "--jobs", "0"}, "bad value '0' for --jobs"},
        {{"verify", "--jobs", "65"}, "bad value '65' for --jobs"},
        {{"build", "--pieces", "7"}, "bad value '7' for --pieces"},
        {{"build", "--pieces", "1"}, "bad value '1' for --pieces"},
    };
    for (const auto& c : cases) {
        const CommandRun run = run_command(*find_command("egdb"), c.words);
        EXPECT_EQ(run.status, 2) << c.words[0];
        // Only a part of the message is asked for, so text around it may change freely.
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

// The board is told of a folder named that holds no database before it
// starts, and of options that contradict each other.
TEST(CliEgdb, ServeRefusesAFolderWithoutADatabase) {
#if defined(TAVRIN_WEB)
    const fs::path folder = fs::temp_directory_path() / ("tavrin-cli-serve-egdb-" + std::to_string(getpid()));
    // The folder exists but stays empty, so the first case is about the missing database and not
    // about a missing folder.
    fs::create_directories(folder);
    const std::string dir = folder.string();
    const std::string games = (folder / "games.pdn").string();
    const CommandEntry& serve = *find_command("serve");
    const struct {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"--egdb", dir, "--games", games}, "no endgame database in"},
        {{"--egdb", dir, "--no-egdb", "--games", games}, "--egdb and --no-egdb exclude each other"},
    };
    // The second case names the same empty folder, yet the contradiction is what must be reported.
    for (const auto& c : cases) {
        const CommandRun run = run_command(serve, c.words);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(games)) << "the server never started";
    fs::remove_all(folder);
#else
    GTEST_SKIP() << "built without the web server";
#endif
}

}  // namespace
}  // namespace tavrin::cli
