// The soak's move checks catch each kind of wrong answer an engine can give;
// a move request is ended by the stop flag where its budget cannot end it,
// and still plays when its table cannot be allocated.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "hash/transposition_table.h"
#include "host/engine_calls.h"
#include "host/game.h"
#include "host_test_support.h"
#include "cli/soak.h"

namespace tavrin {
namespace {

using host::position_of;

// An engine that answers through the real getmove and then spoils one thing
// of its answer; islegal and enginecommand are the real ones unless spoilt.
using Spoil = void (*)(int board[8][8], const int before[8][8], char* status, HostMove* move);
Spoil spoil = nullptr;

int TAVRIN_CALL spoilt_getmove(int board[8][8], int side, double seconds, char* status, int* stop, int a, int b,
                               HostMove* move) {
    int before[8][8];
    std::memcpy(before, board, sizeof before);
    const int result = getmove(board, side, seconds, status, stop, a, b, move);
    spoil(board, before, status, move);
    return result;
}

int TAVRIN_CALL refusing_islegal(int[8][8], int, int, int, HostMove*) { return 0; }

struct SpoiltAnswer {
    const char* what;
    Spoil spoil;
};

const SpoiltAnswer SPOILT_ANSWERS[] = {
    {"no move played",
     [](int board[8][8], const int before[8][8], char*, HostMove*) { std::memcpy(board, before, sizeof(int) * 64); }},
    {"capture count off by one", [](int[8][8], const int[8][8], char*, HostMove* move) { ++move->capture_count; }},
    {"record names another from square",
     [](int[8][8], const int[8][8], char*, HostMove* move) { move->from_square[0] ^= 2; }},
    {"a piece appears",
     [](int board[8][8], const int[8][8], char*, HostMove*) {
         for (int x = 0; x < 8; ++x)
             for (int y = x % 2; y < 8; y += 2)
                 if (board[x][y] == 0) {
                     board[x][y] = WHITE_MAN;
                     return;
                 }
     }},
    {"a square that is not playable is written",
     [](int board[8][8], const int[8][8], char*, HostMove*) { board[1][0] = 0; }},
    {"an invalid piece code",
     [](int board[8][8], const int[8][8], char*, HostMove*) {
         for (int x = 0; x < 8; ++x)
             for (int y = x % 2; y < 8; y += 2)
                 if (board[x][y] != 0) {
                     board[x][y] = 7;
                     return;
                 }
     }},
    {"status without an end",
     [](int[8][8], const int[8][8], char* status, HostMove*) { std::memset(status, 'x', TAVRIN_STATUS_MAX + 1); }},
    {"status past its buffer",
     [](int[8][8], const int[8][8], char* status, HostMove*) { status[TAVRIN_STATUS_MAX + 1] = 'x'; }},
};

TEST(SoakChecks, CatchEveryKindOfWrongAnswer) {
    // White's capture 22x15 or a quiet move elsewhere: both kinds of answer.
    const char* fen = "W:W22,25,30:B18,3,5";
    for (const SpoiltAnswer& answer : SPOILT_ANSWERS) {
        spoil = answer.spoil;
        host::EngineLibrary engine{&spoilt_getmove, &::islegal, &::enginecommand, nullptr};
        Move played;
        testing::internal::CaptureStdout();
        const std::string fault = cli::play_checked_move(engine, 0.001, position_of(fen), played);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(fault.empty()) << answer.what;
    }
}

TEST(SoakChecks, CatchAnIslegalThatRefusesThePlayedMove) {
    host::EngineLibrary engine{&::getmove, &refusing_islegal, &::enginecommand, nullptr};
    Move played;
    testing::internal::CaptureStdout();
    const std::string fault = cli::play_checked_move(engine, 0.001, position_of(host::START_FEN), played);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(fault.find("islegal"), std::string::npos) << fault;
}

TEST(SoakChecks, PassTheEngineItself) {
    host::EngineLibrary engine{&::getmove, &::islegal, &::enginecommand, nullptr};
    for (const char* fen : {host::START_FEN, "W:W22,25,30:B18,3,5", "B:W18:BK4,K31", "W:WK1:B6,7,14,15,22,23,24"}) {
        Move played{};
        testing::internal::CaptureStdout();
        const std::string fault = cli::play_checked_move(engine, 0.001, position_of(fen), played);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fault, "") << fen;
        MoveList list;
        const int count = host::legal_moves(position_of(fen), list);
        bool legal = false;
        for (int i = 0; i < count; ++i)
            legal = legal || (list[i].from == played.from && list[i].to == played.to &&
                              host::play_move(position_of(fen), list[i]).board ==
                                  host::play_move(position_of(fen), played).board);
        EXPECT_TRUE(legal) << fen;
    }
}

// Found by the getmove fuzz target: 23 kings, where the capture search below
// the horizon explodes and the depth-3 iteration alone takes seconds, far
// past any budget (the budget is looked at only between iterations). The
// stop flag must still end the request at once with a legal move.
TEST(MoveRequest, StopEndsTheFirstIterationOnABoardCrowdedWithKings) {
    const host::Position position =
        position_of("W:WK1,K5,8,K9,K15,K16,K17,K23,K24,K25,K31,K32:BK2,K3,K4,K6,K10,K11,K14,K18,K19,K22,K26,K27");
    int host[8][8] = {};
    board_to_host(position.board, host);
    HostMove record;
    char status[TAVRIN_STATUS_MAX + 1];
    int stop = 0;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
    });
    testing::internal::CaptureStdout();
    const int result = getmove(host, position.side, 0.0, status, &stop, 0, 0, &record);
    testing::internal::GetCapturedStdout();
    stopper.join();
    EXPECT_GE(result, 1);
    EXPECT_EQ(std::string(status).rfind("[interrupted] [depth 2]", 0), 0u) << status;
    MoveList list;
    const int count = host::legal_moves(position, list);
    EXPECT_NE(host::find_played_move(position, list, count, board_from_host(host), record), nullptr);
}

void* no_memory(std::size_t, std::size_t) { return nullptr; }

TEST(MoveRequestWithoutMemory, PlaysALegalMoveOnTheBuiltInTable) {
    const TTAllocator saved = tt_allocate;
    tt_allocate = no_memory;
    host::EngineLibrary engine{&::getmove, &::islegal, &::enginecommand, nullptr};
    Move played;
    testing::internal::CaptureStdout();
    const std::string fault = cli::play_checked_move(
        engine, 0.01, position_of("W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14"), played);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tt_allocated_size(), TT_FLOOR_ENTRIES);
    tt_allocate = saved;
    EXPECT_EQ(fault, "");
}

}  // namespace
}  // namespace tavrin
