// The engine's status lines as the page shows them: the variation in both
// notations, as far as it is legal.
#include <gtest/gtest.h>

#include <string>

#include "host/position_text.h"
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
    EXPECT_EQ(status_line_json(black, "[thinking] [depth 3] [move 9-13] [time 0] [eval 20] [nodes 5]")["white_eval"], -20);
}

}  // namespace
}  // namespace tavrin::web
