// The host's text buffers: the reply of every command and the longest status
// lines the engine writes stay within TAVRIN_REPLY_MAX and TAVRIN_STATUS_MAX
// characters and a NUL, and nothing is written past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "hash/transposition_table.h"
#include "host/position_text.h"
#include "search/driver.h"

namespace tavrin {
namespace {

static_assert(STATUS_LINE_MAX <= TAVRIN_STATUS_MAX, "the driver's lines fit the documented status size");

// A host buffer of the documented size followed by guard bytes.
class GuardedText {
public:
    explicit GuardedText(int documented_max) : size_(documented_max + 1), bytes_(size_ + GUARD_BYTES, GUARD) {}
    char* data() { return bytes_.data(); }
    bool guard_intact() const {
        for (size_t i = size_; i < bytes_.size(); ++i)
            if (bytes_[i] != GUARD) return false;
        return true;
    }
    bool written() const { return bytes_[0] != GUARD; }
    // The text, or the whole buffer when it holds no NUL.
    std::string text() const {
        const void* nul = std::memchr(bytes_.data(), '\0', size_);
        return nul ? std::string(bytes_.data()) : std::string(bytes_.data(), size_);
    }

private:
    static constexpr size_t GUARD_BYTES = 64;
    static constexpr char GUARD = '\xA5';
    size_t size_;
    std::vector<char> bytes_;
};

TEST(HostBuffers, EveryReplyFitsTheReplyBuffer) {
    const int saved_size = tt_size;
    const char* commands[] = {
        "about",        "name",         "help",        "set hashsize 128", "get hashsize", "get protocolversion",
        "get gametype", "get hashsize", "get nothing", "set nothing 1",    "unknown"};
    size_t longest = 0;
    for (const char* command : commands) {
        GuardedText reply(TAVRIN_REPLY_MAX);
        enginecommand(command, reply.data());
        EXPECT_TRUE(reply.guard_intact()) << command;
        if (!reply.written()) continue;  // "set" leaves the reply as it was
        EXPECT_LE(reply.text().size(), static_cast<size_t>(TAVRIN_REPLY_MAX)) << command;
        longest = std::max(longest, reply.text().size());
    }
    tt_size = saved_size;
    // The about text is the longest reply: six lines, written whole.
    GuardedText about(TAVRIN_REPLY_MAX);
    enginecommand("about", about.data());
    const std::string text = about.text();
    EXPECT_EQ(text.size(), longest);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_EQ(text.rfind("\nTavrin variklis v1.1\n", 0), 0u) << text;
}

// The widest figures a line can carry: depth 50, a square pair of two digits,
// more time than the largest budget allows, the lowest score the table can
// hold, the most nodes a 64-bit count holds, and ten captures in the PV.
StatusLine widest_line(StatusKind kind, const char* pv) {
    return {kind, DEPTH_LIMIT, "32x29", 1e7, -8192, INT64_MAX, pv};
}

TEST(HostBuffers, WidestStatusLinesFitWhole) {
    std::string ten_moves;
    for (int i = 0; i < 10; ++i) ten_moves += " 32x29";
    const struct {
        StatusKind kind;
        const char* start;
    } kinds[] = {{StatusKind::THINKING, "[thinking] "},
                 {StatusKind::INTERRUPTED, "[interrupted] "},
                 {StatusKind::DONE, "[done] "}};
    for (const auto& kind : kinds) {
        GuardedText status(TAVRIN_STATUS_MAX);
        const int length = format_status_line(status.data(), widest_line(kind.kind, ten_moves.c_str()));
        const std::string line = status.text();
        EXPECT_EQ(static_cast<size_t>(length), line.size()) << "cut: " << line;
        EXPECT_TRUE(status.guard_intact()) << line;
        EXPECT_LE(line.size(), static_cast<size_t>(TAVRIN_STATUS_MAX)) << line;
        EXPECT_EQ(line.rfind(kind.start, 0), 0u) << line;
        EXPECT_NE(line.find("[nodes 9223372036854775807]"), std::string::npos) << line;
        EXPECT_NE(line.find("[time 10000000.00]"), std::string::npos) << line;
        if (kind.kind == StatusKind::DONE) {
            EXPECT_NE(line.find("[PV" + ten_moves + "]"), std::string::npos) << line;
        }
    }
}

TEST(HostBuffers, AbsurdFiguresAreCutAtTheBuffer) {
    // No real search runs for 1e300 seconds, but nothing in the line's making
    // may write past the buffer whatever the figures are.
    const std::string long_pv(400, 'x');
    GuardedText status(TAVRIN_STATUS_MAX);
    const int length = format_status_line(
        status.data(), {StatusKind::DONE, INT32_MIN, "32x29", 1e300, INT32_MIN, INT64_MIN, long_pv.c_str()});
    EXPECT_TRUE(status.guard_intact());
    EXPECT_GT(length, TAVRIN_STATUS_MAX);
    EXPECT_EQ(status.text().size(), static_cast<size_t>(TAVRIN_STATUS_MAX));
}

struct MoveCall {
    int result;
    std::string status;
    bool guard_intact;
};

MoveCall call_getmove(const char* fen, double seconds, int stop_after_ms) {
    host::Position position;
    std::string error;
    EXPECT_TRUE(host::parse_fen(fen, position, error)) << error;
    int host[8][8] = {};
    board_to_host(position.board, host);
    HostMove record;
    GuardedText status(TAVRIN_STATUS_MAX);
    int stop = 0;
    std::thread stopper;
    if (stop_after_ms > 0)
        stopper = std::thread([&stop, stop_after_ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(stop_after_ms));
            __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
        });
    testing::internal::CaptureStdout();
    const int result = getmove(host, position.side, seconds, status.data(), &stop, 0, 0, &record);
    testing::internal::GetCapturedStdout();
    if (stopper.joinable()) stopper.join();
    return {result, status.text(), status.guard_intact()};
}

TEST(HostBuffers, StatusOfRealSearchesStaysInItsBuffer) {
    const char* fen = "W:W16,19,21,25,26,27,30,32:B3,4,6,7,9,10,14,17";
    const MoveCall done = call_getmove(fen, 0.05, 0);
    EXPECT_TRUE(done.guard_intact);
    EXPECT_EQ(done.status.rfind("[done] ", 0), 0u) << done.status;
    EXPECT_EQ(done.status.back(), ']') << done.status;
    EXPECT_LE(done.status.size(), static_cast<size_t>(TAVRIN_STATUS_MAX));

    const MoveCall stopped = call_getmove(fen, 1e6, 30);
    EXPECT_TRUE(stopped.guard_intact);
    EXPECT_EQ(stopped.status.rfind("[interrupted] ", 0), 0u) << stopped.status;
    EXPECT_LE(stopped.status.size(), static_cast<size_t>(TAVRIN_STATUS_MAX));
}

}  // namespace
}  // namespace tavrin
