// getmove with arbitrary host boards and sides, at budgets of 0 to 4 ms, with
// the stop flag left clear, raised before the call or raised by another
// thread at a moment the input picks, and now and then a new hash size.
// The budget does not bound the first iteration: on a board crowded with
// kings the depth-3 search alone can take seconds, and the stop flag is the
// host's only bound. So a flag left clear is still raised after WATCHDOG_MS,
// as a host would, and the call must then end at once like any stopped one.
// The status text never reaches past its 256 bytes; an invalid call changes
// nothing; on a valid position the move played is one of its legal moves, as
// the host board and the record both tell.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "board/board.h"
#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "fuzz_checks.h"
#include "host/engine_calls.h"
#include "host/game.h"
#include "search/driver.h"

using namespace tavrin;

namespace {

constexpr int STATUS_SIZE = STATUS_LINE_MAX + 1;
constexpr int MAX_STOP_DELAY_US = 5000;
constexpr int MAX_BUDGET_US = 4000;
constexpr int WATCHDOG_MS = 200;

// Raises the flag after a delay, unless the call has returned by then.
class Stopper {
public:
    Stopper(int* stop, std::chrono::microseconds delay)
        : thread_([this, stop, delay] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!condition_.wait_for(lock, delay, [this] { return returned_; }))
                  __atomic_store_n(stop, 1, __ATOMIC_RELAXED);
          }) {}
    ~Stopper() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            returned_ = true;
        }
        condition_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool returned_ = false;
    std::thread thread_;
};

struct Request {
    fuzz::HostPosition position;
    double seconds;
    int stop_delay_us;  // -1: never raised
    int hash_mb;        // 0: left as it is
};

Request read_request(fuzz::ByteReader& in) {
    Request r{};
    r.position = fuzz::read_host_position(in);
    const uint8_t flags = r.position.flags;
    r.stop_delay_us = flags & fuzz::STOP_PRESET ? 0 : flags & fuzz::STOP_THREAD ? in.u16() % MAX_STOP_DELAY_US : -1;
    // A raw budget may be huge, NaN or negative: only a stop bounds it.
    r.seconds = (flags & fuzz::RAW_BUDGET) && r.stop_delay_us >= 0 ? in.real() : (in.u16() % MAX_BUDGET_US) * 1e-6;
    r.hash_mb = flags & fuzz::SET_HASH ? in.byte() % 10 : 0;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine echoes its status lines on standard output; libFuzzer reports
    // on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    const Request request = read_request(in);
    const fuzz::HostPosition& position = request.position;
    if (request.hash_mb > 0) {
        char reply[TAVRIN_REPLY_MAX + 1];
        const std::string command = "set hashsize " + std::to_string(request.hash_mb);
        enginecommand(command.c_str(), reply);
    }

    fuzz::HostMemory host(position.board);
    char* status = new char[STATUS_SIZE + fuzz::GUARD_BYTES];
    std::memset(status, fuzz::GUARD, STATUS_SIZE + fuzz::GUARD_BYTES);
    auto* stop = new int(request.stop_delay_us == 0 ? 1 : 0);

    const auto delay = request.stop_delay_us > 0 ? std::chrono::microseconds(request.stop_delay_us)
                                                 : std::chrono::microseconds(WATCHDOG_MS * 1000);
    int result;
    {
        Stopper stopper(stop, delay);
        result = getmove(host.board, position.side, request.seconds, status, stop, -7, 1 << 30, host.record);
    }

    FUZZ_CHECK(fuzz::guard_intact(status, STATUS_SIZE));
    const bool valid = fuzz::is_valid_position(position.board, position.side);
    if (!valid) {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(std::memcmp(host.board, position.board, sizeof position.board) == 0);
        FUZZ_CHECK(fuzz::same_record(*host.record, host.untouched));
        FUZZ_CHECK(static_cast<unsigned char>(status[0]) == fuzz::GUARD);
    } else {
        FUZZ_CHECK(result >= 1 && result <= 3);
        FUZZ_CHECK(fuzz::has_nul_within(status, STATUS_SIZE));
        FUZZ_CHECK(std::strncmp(status, "Tavrin", 6) == 0 || status[0] == '[');
        // The squares that are not playable are the host's alone.
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                if (!fuzz::is_playable_square(x, y)) FUZZ_CHECK(host.board[x][y] == position.board[x][y]);
        const host::Position before{board_from_host(position.board), position.side};
        MoveList list;
        const int count = host::legal_moves(before, list);
        if (count == 0) {
            FUZZ_CHECK(result == 2);
            FUZZ_CHECK(std::memcmp(host.board, position.board, sizeof position.board) == 0);
            FUZZ_CHECK(fuzz::same_record(*host.record, host.buffer_before));
        } else {
            FUZZ_CHECK(fuzz::same_record(*host.record, host_move_buffer));
            FUZZ_CHECK(host::find_played_move(before, list, count, board_from_host(host.board), *host.record) !=
                       nullptr);
        }
    }
    delete stop;
    delete[] status;
    return 0;
}
