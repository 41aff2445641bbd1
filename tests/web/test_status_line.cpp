// The engine's status lines as the page shows them: the variation in both
// notations, as far as it is legal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/game_analysis.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/position_text.h"
#include "tests/host_test_support.h"
#include "web/game_json.h"

namespace tavrin::web {
namespace {

TEST(StatusLine, VariationInBothNotationsAsFarAsItIsLegal) {
    host::Position start;
    std::string error;
    ASSERT_TRUE(host::parse_fen(host::START_FEN, start, error));
    const Json line = status_line_json(
        start, "[done] [depth 5] [move 22-18] [time 0.25] [eval 8] [nodes 1000] [PV 22-18 11-15 18x11 30-26]");
    ASSERT_FALSE(line.is_null());
    EXPECT_EQ(line["move"]["algebraic"], "c3-d4");
    EXPECT_EQ(line["white_eval"], 8);
    EXPECT_EQ(line["nps"], 4000);
    // 18x11 is legal; 30-26 after it is not Black's move: the variation stops.
    ASSERT_EQ(line["pv"].size(), 3u) << line["pv"];
    EXPECT_EQ(line["pv"][1]["algebraic"], "f6-e5");
    EXPECT_EQ(line["pv"][2]["numeric"], "18x11");
    EXPECT_EQ(line["pv"][2]["algebraic"], "d4:f6");

    host::Position black = start;
    black.side = BLACK;
    EXPECT_EQ(status_line_json(black, "[thinking] [depth 3] [move 9-13] [time 0] [eval 20] [nodes 5]")["white_eval"],
              -20);
}

// The page shows the server's figure in men, rounded once as the annotated
// PDN writes it: -447 points is -2.24 on both, where the page's own rounding
// of -2.235 said -2.23.
TEST(StatusLine, MenRoundedAsTheSavedGameHasThem) {
    const struct {
        int white_eval;
        const char* men;
    } cases[] = {{-447, "-2.24"}, {447, "2.24"}, {-1, "-0.01"}, {1, "0.01"}, {0, "0.00"}, {200, "1.00"}, {-3, "-0.02"}};
    host::Position start;
    std::string error;
    ASSERT_TRUE(host::parse_fen(host::START_FEN, start, error));
    host::Position black = start;
    black.side = BLACK;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.white_eval);
        EXPECT_EQ(men_json(c.white_eval), c.men);
        EXPECT_EQ(host::eval_text(host::hundredths_of_points(c.white_eval)), c.men);
        const std::string white_line =
            "[thinking] [depth 3] [move 22-18] [time 0] [eval " + std::to_string(c.white_eval) + "] [nodes 5]";
        EXPECT_EQ(status_line_json(start, white_line)["white_men"], c.men);
        // From Black's view the engine writes the other sign.
        const std::string black_line =
            "[thinking] [depth 3] [move 9-13] [time 0] [eval " + std::to_string(-c.white_eval) + "] [nodes 5]";
        EXPECT_EQ(status_line_json(black, black_line)["white_men"], c.men);
    }
}

// The page shows the last finished iteration's figures: never the score of an
// iteration cut short, nor the closing score of a forced move.
TEST(StatusLine, ReportKeepsTheLastFinishedIteration) {
    host::Position start;
    std::string error;
    ASSERT_TRUE(host::parse_fen(host::START_FEN, start, error));
    const Json stopped = search_report_json(
        start,
        host::search_report_of(start, {"[thinking] [depth 7] [move 22-18] [time 0.1] [eval -710] [nodes 900]",
                                       "[thinking] [depth 8] [move 23-19] [time 0.2] [eval 0] [nodes 1500]",
                                       "[interrupted] [depth 7] [move 22-18] [time 0.2] [eval 0] [nodes 1500]"}));
    EXPECT_TRUE(stopped["stopped"]);
    EXPECT_FALSE(stopped["forced"]);
    ASSERT_FALSE(stopped["line"].is_null());
    EXPECT_EQ(stopped["line"]["depth"], 7);
    EXPECT_EQ(stopped["line"]["white_eval"], -710);
    EXPECT_EQ(stopped["line"]["move"]["algebraic"], "c3-d4");

    // White's man on c3 must take d4: its only move.
    host::Position forced;
    ASSERT_TRUE(host::parse_fen("W:W22:B18,1", forced, error));
    const Json closing_only = search_report_json(
        forced,
        host::search_report_of(
            forced, {"not a search line", "[done] [depth 1] [move 22x13] [time 0] [eval 0] [nodes 1] [PV 22x13]"}));
    EXPECT_TRUE(closing_only["forced"]);
    EXPECT_TRUE(closing_only["line"].is_null()) << closing_only;

    const Json unfinished = search_report_json(start, host::search_report_of(start, {}));
    EXPECT_FALSE(unfinished["stopped"]);
    EXPECT_TRUE(unfinished["line"].is_null());
}

// Two legal moves with the two squares the engine names: the page reads the
// engine's line as the host does, taking the last of them in generation
// order, and shows each move through every square it lands on.
TEST(StatusLine, TiedMovesReadAsTheHostReadsThem) {
    const struct {
        const char* fen;
        const char* text;
        std::vector<std::string> pv;  // numbers, through every landing square
    } cases[] = {
        {host::LOOP, "[done] [depth 1] [move 22x22] [time 0] [eval 4999] [nodes 2] [PV 22x22]", {"22x15x6x13x22"}},
        {host::FORK,
         "[done] [depth 6] [move 11x31] [time 0] [eval 365] [nodes 9] [PV 11x31 16-19 20-11 18-23]",
         {"11x2x13x31", "16-19", "20-11", "18-23"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const host::Position position = host::position_of(c.fen);
        const Json json = status_line_json(position, c.text);
        ASSERT_FALSE(json.is_null());
        host::StatusLine line;
        ASSERT_TRUE(host::parse_status_line(c.text, line));
        const std::vector<std::string> host_pv =
            host::line_texts(position, host::engine_line(position, line.pv), false);
        EXPECT_EQ(host_pv, c.pv);
        std::vector<std::string> page_pv;
        for (const Json& move : json["pv"]) page_pv.push_back(move["numeric"]);
        EXPECT_EQ(page_pv, host_pv);
        EXPECT_EQ(json["move"]["numeric"], c.pv.front());
    }
}

}  // namespace
}  // namespace tavrin::web
