// tavrin perft as a user runs it: both counts, their divide tables, threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_support.h"

namespace tavrin::cli {
namespace {

// The king on c3 can take the four men around d5 both ways round; the two
// rings back to c3 are one position (tests/test_host_perft.cpp works the
// position out).
constexpr const char* RING = "W:WKc3:Bb4,d4,b6,d6,h8";

TEST(PerftCommand, TheTwoCountsAndTheirDivideTables) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> lines;  // each found in the output
        bool merged;                     // a divide line says it stands for several moves
    } cases[] = {
        {{"--fen", RING, "--depth", "2", "--divide"},
         {"perft 1 6 ", "perft 2 6 ", "divide 2\n", "c3:e5:c7:a5:c3 1\n", "  6 moves, 6 leaves\n"},
         false},
        {{"--fen", RING, "--depth", "2", "--divide", "--distinct"},
         {"perft 1 5 ", "perft 2 5 ", "c3:a5:c7:e5:c3 1  (2 moves, one position)\n",
          "  5 distinct moves of 6, 5 leaves\n"},
         true},
        {{"--depth", "8", "--distinct", "--jobs", "3"}, {"perft 7 190146 ", "perft 8 929899 "}, false},
        {{"--depth", "8", "--jobs", "2"}, {"perft 8 929905 "}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        const CommandRun run = run_command(perft_command, c.words);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const std::string& line : c.lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
        EXPECT_EQ(run.out.find("one position") != std::string::npos, c.merged) << run.out;
    }
    // The ring back to c3 by d4 first is the one left out of the distinct table.
    const CommandRun distinct = run_command(perft_command, {"--fen", RING, "--depth", "1", "--divide", "--distinct"});
    EXPECT_EQ(distinct.out.find("c3:e5:c7:a5:c3 "), std::string::npos) << distinct.out;
}

TEST(PerftCommand, RefusesJobsOutOfRange) {
    for (const char* jobs : {"0", "65", "-1", "2x"}) {
        const CommandRun run = run_command(perft_command, {"--depth", "3", "--jobs", jobs});
        EXPECT_EQ(run.status, 2) << jobs;
        EXPECT_NE(run.err.find(std::string("bad value '") + jobs + "' for --jobs"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace tavrin::cli
