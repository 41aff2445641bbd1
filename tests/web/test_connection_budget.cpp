// The count of the server's open connections: under its cap every one is
// taken; at the cap a new one closes the connection idle the longest, and is
// refused when none is idle; the cap leaves a reserve below the descriptors.
#include <gtest/gtest.h>

#include <limits>

#include "web/connection_budget.h"

namespace tavrin::web {
namespace {

TEST(ConnectionBudget, AtTheCapTheOldestIdleConnectionMakesWay) {
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    ConnectionBudget budget(3);
    EXPECT_TRUE(budget.admit(&a, true).admitted);
    EXPECT_TRUE(budget.admit(&b, false).admitted);
    EXPECT_TRUE(budget.admit(&c, true).admitted);
    EXPECT_EQ(budget.open(), 3u);

    // a has waited longest: it goes for d.
    const auto first = budget.admit(&d, true);
    EXPECT_TRUE(first.admitted);
    EXPECT_EQ(first.close, &a);
    EXPECT_EQ(budget.open(), 3u);

    // c answered a request and waits again: now d is the older idle one.
    budget.set_idle(&c, false);
    budget.set_idle(&c, true);
    const auto second = budget.admit(&e, false);
    EXPECT_EQ(second.close, &d);

    // b, c and e all busy: nobody idle to close, the new one is refused.
    budget.set_idle(&c, false);
    int f = 0;
    const auto refused = budget.admit(&f, true);
    EXPECT_FALSE(refused.admitted);
    EXPECT_EQ(refused.close, nullptr);
    EXPECT_EQ(budget.open(), 3u);

    // One closes by itself: room again, nobody closed for it.
    budget.remove(&b);
    const auto room = budget.admit(&f, true);
    EXPECT_TRUE(room.admitted);
    EXPECT_EQ(room.close, nullptr);

    // Marking an idle one idle again keeps its place in the line.
    budget.set_idle(&f, true);
    budget.set_idle(&c, true);
    int g = 0;
    EXPECT_EQ(budget.admit(&g, true).close, &f);
}

TEST(ConnectionBudget, TheCapKeepsAReserveOfDescriptors) {
    struct Case {
        size_t limit, reserve, cap;
    };
    const Case cases[] = {
        {1024, 64, 960},
        {1048576, 64, 1048512},
        {60, 64, 30},  // a limit below the reserve still takes some
        {0, 64, std::numeric_limits<size_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(connection_cap(c.limit, c.reserve), c.cap) << c.limit;
    EXPECT_EQ(ConnectionBudget(0).cap(), 1u);
}

#if !defined(_WIN32)
TEST(ConnectionBudget, TheDescriptorLimitIsRaisedToTheHardOne) {
    const size_t limit = raise_descriptor_limit();
    EXPECT_GT(limit, 0u);
    EXPECT_EQ(raise_descriptor_limit(), limit) << "raised once, it stays";
}
#endif

}  // namespace
}  // namespace tavrin::web
