// The engine's status lines read back into their fields: moves written with a
// blank inside ("18x 9"), lines of each kind, and text that is no search line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/status_line.h"

namespace tavrin::host {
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

TEST(StatusLine, VariationMovesLoseThePaddingOfTheirNumbers) {
    EXPECT_EQ(variation_moves("  9-14 18x 9  5- 1 32x27"),
              (std::vector<std::string>{"9-14", "18x9", "5-1", "32x27"}));
    EXPECT_TRUE(variation_moves("").empty());
}

TEST(StatusLine, RefusesWhatIsNoSearchLine) {
    StatusLine line;
    for (const char* text : {"", "Tavrin variklis v1.1", "[pondering] [depth 3]", "[thinking] [depth x]",
                             "[thinking] [depth 3", "[thinking] depth 3", "[thinking] [eval 99999999999]"})
        EXPECT_FALSE(parse_status_line(text, line)) << text;
}

}  // namespace
}  // namespace tavrin::host
