// The engine's status lines read back for the page: their fields, moves
// written with a blank inside ("18x 9"), and the variation in both notations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/position_text.h"
#include "web/game_json.h"
#include "web/status_line.h"

namespace tavrin::web {
namespace {

TEST(StatusLine, ReadsTheFieldsOfEachKind) {
    StatusLine line;
    ASSERT_TRUE(parse_status_line("[thinking] [depth 7] [move  9-14] [time 0.12] [eval -15] [nodes 48211]", line));
    EXPECT_EQ(line.kind, LineKind::thinking);
    EXPECT_EQ(line.depth, 7);
    EXPECT_EQ(line.move, "9-14");
    EXPECT_DOUBLE_EQ(line.seconds, 0.12);
    EXPECT_EQ(line.eval, -15);
    EXPECT_EQ(line.nodes, 48211);
    EXPECT_TRUE(line.pv.empty());

    ASSERT_TRUE(parse_status_line("[done] [depth 17] [move 18x 9] [time 1.50] [eval 1] [nodes 11480990] "
                                  "[PV 18x 9  5x14 25-22 11- 2]",
                                  line));
    EXPECT_EQ(line.kind, LineKind::done);
    EXPECT_EQ(line.move, "18x9");
    EXPECT_EQ(line.pv, (std::vector<std::string>{"18x9", "5x14", "25-22", "11-2"}));

    ASSERT_TRUE(parse_status_line("[interrupted] [depth 2] [move 22-18] [time 0.00] [eval 0] [nodes 3]", line));
    EXPECT_EQ(line.kind, LineKind::interrupted);
    ASSERT_TRUE(parse_status_line("[done] [depth 3] [move 22-18] [time 0.00] [eval 0] [nodes 3] [PV]", line));
    EXPECT_TRUE(line.pv.empty());
}

TEST(StatusLine, RefusesWhatIsNoSearchLine) {
    StatusLine line;
    for (const char* text : {"", "Tavrin variklis v1.1", "[pondering] [depth 3]", "[thinking] [depth x]",
                             "[thinking] [depth 3", "[thinking] depth 3", "[thinking] [eval 99999999999]"})
        EXPECT_FALSE(parse_status_line(text, line)) << text;
}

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
    EXPECT_EQ(status_line_json(black, "[thinking] [depth 3] [move 9-13] [time 0] [eval 20] [nodes 5]")["white_eval"], -20);
}

}  // namespace
}  // namespace tavrin::web
