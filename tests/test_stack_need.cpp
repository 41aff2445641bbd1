// The stack a host's thread needs for a call, as tavrin.h states it: the
// deepest searches, every ply to the engine's limit and capture-rich
// positions, measured on a painted stack and run on a thread of that size.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "board/legal_moves.h"
#include "board/make_move.h"
#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "host/position_text.h"
#include "search/alpha_beta.h"
#include "search/ordering.h"

namespace tavrin {
namespace {

// Each side has one move at every ply, whatever the depth: two kings shuttle
// between two squares each behind a locked wall of men. A search of any
// depth follows the one line down to the ply limit.
constexpr const char* FORCED_LINE = "W:WK5,13,17,18,19,20,21,22,23,24,27:B3,6,7,8,9,10,11,12,14,15,16,K32";

// Positions whose searches capture much: kings among many pieces, and a king
// with 92 capture sequences.
constexpr const char* CAPTURE_RICH[] = {
    "W:WK18,25,26,30:B7,8,11,K3",
    "B:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14",
    "W:WK4,K5,K12,K20,K28,K29,K32:B8,17,19,27,K6,K7,K18,K25,K26",
};

host::Position position_of(const char* fen) {
    host::Position position;
    std::string error;
    EXPECT_TRUE(host::parse_fen(fen, position, error)) << fen << ": " << error;
    return position;
}

bool has_sanitizers() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// Runs `work` on a thread whose stack is `size` bytes of painted memory and
// returns the most of it that the thread used. The callers give four times
// the stated need, so that a search needing somewhat more is measured rather
// than stopped; below the region an unmapped page stops one that needs far
// more.
size_t peak_stack(const std::function<void()>& work, size_t size) {
    constexpr unsigned char PAINT = 0x5c;
    const auto guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, guard + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(mapping, MAP_FAILED);
    if (mapping == MAP_FAILED) return size;
    mprotect(mapping, guard, PROT_NONE);
    void* memory = static_cast<char*>(mapping) + guard;
    std::memset(memory, PAINT, size);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, memory, size);
    pthread_t thread;
    auto run = [](void* job) -> void* {
        (*static_cast<const std::function<void()>*>(job))();
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The stack grows down: the lowest byte written marks the peak.
    const auto* bytes = static_cast<const unsigned char*>(memory);
    size_t untouched = 0;
    while (untouched < size && bytes[untouched] == PAINT) ++untouched;
    munmap(mapping, guard + size);
    return size - untouched;
}

// Runs `work` on a thread created with `size` bytes of stack, as a host
// would create one; false when the thread could not be created.
bool run_on_thread_of(size_t size, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size);
    pthread_t thread;
    auto run = [](void* job) -> void* {
        (*static_cast<const std::function<void()>*>(job))();
        return nullptr;
    };
    const bool created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
    if (created) pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return created;
}

// The forced line searched to one ply past the limit from ply 0: one node
// at every ply from 0 to PLY_LIMIT + 1, each of the first PLY_LIMIT + 1
// nested in the one before.
int64_t search_to_the_ply_limit() {
    Board board = position_of(FORCED_LINE).board;
    init_keys_with_seed(3);
    const int stop = 0;
    play_now = &stop;
    ply = 0;
    node_count = 0;
    clear_history();
    reset_search_tables();
    alpha_beta(board, PLY_LIMIT + 1, -WIN_SCORE, WIN_SCORE, WHITE, 0);
    play_now = nullptr;
    return node_count;
}

// getmove as a host calls it, for a short budget.
int request(const char* fen) {
    const host::Position position = position_of(fen);
    int board[8][8] = {};
    board_to_host(position.board, board);
    char status[TAVRIN_STATUS_MAX + 1];
    HostMove record{};
    int stop = 0;
    return getmove(board, position.side, 0.05, status, &stop, 0, 0, &record);
}

TEST(StackNeed, ForcedLineReachesThePlyLimit) {
    // Every ply from 0 to PLY_LIMIT + 1 once: the line is one move wide.
    EXPECT_EQ(search_to_the_ply_limit(), PLY_LIMIT + 2);
    MoveList list;
    const host::Position position = position_of(FORCED_LINE);
    EXPECT_EQ(generate_legal_moves(position.board, list, position.side), 1);
}

TEST(StackNeed, DeepestSearchesStayWithinTheStatedStack) {
    if (has_sanitizers()) GTEST_SKIP() << "the sanitizers' instrumentation enlarges every stack frame";
    const size_t deepest = peak_stack([] { search_to_the_ply_limit(); }, 4 * TAVRIN_STACK_SIZE);
    EXPECT_LE(deepest, static_cast<size_t>(TAVRIN_STACK_SIZE));
    for (const char* fen : CAPTURE_RICH) {
        testing::internal::CaptureStdout();
        const size_t used = peak_stack([fen] { EXPECT_GE(request(fen), 1); }, 4 * TAVRIN_STACK_SIZE);
        testing::internal::GetCapturedStdout();
        EXPECT_LE(used, static_cast<size_t>(TAVRIN_STACK_SIZE)) << fen;
    }
}

TEST(StackNeed, SearchesCompleteOnAThreadOfTheStatedSize) {
    if (has_sanitizers()) GTEST_SKIP() << "the sanitizers' instrumentation enlarges every stack frame";
    int64_t nodes = 0;
    ASSERT_TRUE(run_on_thread_of(TAVRIN_STACK_SIZE, [&nodes] { nodes = search_to_the_ply_limit(); }));
    EXPECT_EQ(nodes, PLY_LIMIT + 2);
    testing::internal::CaptureStdout();
    int code = 0;
    ASSERT_TRUE(run_on_thread_of(TAVRIN_STACK_SIZE, [&code] { code = request(CAPTURE_RICH[2]); }));
    testing::internal::GetCapturedStdout();
    EXPECT_GE(code, 1);
}

}  // namespace
}  // namespace tavrin
