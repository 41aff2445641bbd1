// tavrin analyse as a person reads it: the line it prints is the engine's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_support.h"
#include "host/position_text.h"

namespace tavrin::cli {
namespace {

std::vector<std::string> words_after(const std::string& text, const std::string& start, const std::string& end) {
    const size_t from = text.find(start);
    if (from == std::string::npos) return {};
    const size_t begin = from + start.size();
    std::istringstream in(text.substr(begin, text.find(end, begin) - begin));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The PV of "[done]" is written in square numbers, "18x11" or " 8-11"; its
// first square in algebraic form.
std::string first_square(const std::string& pv_move) { return host::square_name(std::atoi(pv_move.c_str())); }

// "line:" and the [done] line's PV are the same moves, one for one: the
// position's start, a middle game and a forced capture.
TEST(AnalyseCommand, TheLineIsTheEnginesPrincipalVariation) {
    for (const char* fen : {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12",
                            "W:W21,22,K29:B1,2,K5", "W:Wa1,d2,g3,h2,h4:Ba5,a7,d6,f8,h6", "W:W22:B18,1"}) {
        SCOPED_TRACE(fen);
        const CommandRun run = run_command(analyse_command, {"--fen", fen, "--depth", "12", "--seed", "1"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The PV's numbers are padded ("32- 9"): rejoin what the padding split.
        std::vector<std::string> pv;
        for (const std::string& word : words_after(run.out, "[PV ", "]")) {
            if (!pv.empty() && (pv.back().back() == '-' || pv.back().back() == 'x')) pv.back() += word;
            else pv.push_back(word);
        }
        const std::vector<std::string> line = words_after(run.out, "\nline: ", "\n");
        ASSERT_FALSE(pv.empty()) << run.out;
        ASSERT_EQ(line.size(), pv.size()) << run.out;
        for (size_t i = 0; i < pv.size(); ++i) EXPECT_EQ(line[i].substr(0, 2), first_square(pv[i])) << run.out;
    }
}

}  // namespace
}  // namespace tavrin::cli
