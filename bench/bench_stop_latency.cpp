// How long getmove takes to return after another thread raises the stop flag
// in the middle of a search: the time from the raise to the return, over many
// trials at random moments, with the default table and with the largest.
// Reported per run: the median and the worst trial.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "search/driver.h"

namespace tavrin {
namespace {

using Clock = std::chrono::steady_clock;

struct Pieces {
    int side;
    std::vector<int> white_men, black_men, white_kings = {}, black_kings = {};
};

// Middle-game positions with many moves, none of them near a forced result,
// so that every search is still running when the flag goes up.
const Pieces POSITIONS[] = {
    {WHITE, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {WHITE, {17, 18, 21, 22, 24, 25, 27, 28, 30, 31}, {1, 2, 3, 5, 6, 7, 9, 10, 11, 14}},
    {BLACK, {15, 20, 22, 23, 25, 26, 28, 29, 31}, {2, 3, 4, 6, 8, 10, 11, 12, 13}},
    {WHITE, {16, 19, 21, 25, 26, 27, 30, 32}, {3, 4, 6, 7, 9, 10, 14, 17}},
};

// 23 kings: the capture search below the horizon explodes, and the depth-3
// iteration alone runs for seconds whatever the budget.
const Pieces CROWDED_KINGS = {
    WHITE, {8}, {}, {1, 5, 9, 15, 16, 17, 23, 24, 25, 31, 32}, {2, 3, 4, 6, 10, 11, 14, 18, 19, 22, 26, 27}};

void host_board_of(const Pieces& pieces, int host[8][8]) {
    Board board = empty_board();
    for (const int square : pieces.white_men) board[square_to_cell(square)] = WHITE_MAN;
    for (const int square : pieces.black_men) board[square_to_cell(square)] = BLACK_MAN;
    for (const int square : pieces.white_kings) board[square_to_cell(square)] = WHITE_KING;
    for (const int square : pieces.black_kings) board[square_to_cell(square)] = BLACK_KING;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) host[x][y] = 0;
    board_to_host(board, host);
}

// The engine echoes its status lines on standard output; during the trials
// they go to /dev/null so that the report stays readable.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};

double seconds_of(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

void report(benchmark::State& state, const char* name, std::vector<double>& values) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    state.counters[std::string(name) + "_median_ms"] = values[values.size() / 2] * 1e3;
    state.counters[std::string(name) + "_worst_ms"] = values.back() * 1e3;
}

// Runs the trials: `work` runs on this thread until it sees the flag that
// another thread raises after a random delay, and tells whether the flag
// came while it was at its main task (for getmove: the search, not the
// set-up before it). A trial's time is the span from the raise to the return
// of `work` on the wall clock; beside it, the processor time this thread used
// in that span, which leaves out the waits for a processor that a loaded
// machine adds. Trials whose flag came early are counted apart.
template <typename Work>
void run_trials(benchmark::State& state, Work work) {
    std::mt19937 random(20261215);
    std::vector<double> latencies, cpu_latencies;
    long finished_first = 0, early = 0;
    int trial = 0;
    clockid_t cpu_clock;
    if (pthread_getcpuclockid(pthread_self(), &cpu_clock) != 0) cpu_clock = CLOCK_THREAD_CPUTIME_ID;
    for (auto _ : state) {
        int stop = 0;
        const auto delay = std::chrono::microseconds(5000 + random() % 30000);
        Clock::time_point raised;
        double raised_cpu = 0;
        std::thread stopper([&] {
            std::this_thread::sleep_for(delay);
            raised_cpu = seconds_of(cpu_clock);
            raised = Clock::now();
            __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
        });
        const bool mid_task = work(trial++, &stop);
        const Clock::time_point returned = Clock::now();
        const double returned_cpu = seconds_of(cpu_clock);
        stopper.join();
        const double latency = std::chrono::duration<double>(returned - raised).count();
        if (latency < 0) {  // the work ended before the flag went up
            ++finished_first;
            state.SetIterationTime(0);
            continue;
        }
        state.SetIterationTime(latency);
        if (!mid_task) {
            ++early;
            continue;
        }
        latencies.push_back(latency);
        cpu_latencies.push_back(returned_cpu - raised_cpu);
    }
    report(state, "wall", latencies);
    report(state, "cpu", cpu_latencies);
    state.counters["ended_first"] = static_cast<double>(finished_first);
    state.counters["raised_early"] = static_cast<double>(early);
}

// getmove stopped by the flag, on the middle games with an unbounded budget
// (argument 0) or on the crowded kings with none (argument 1); the second
// argument is the hash size in MB. A flag that comes before the first node ("[nodes 0]" in the
// closing line) finds the engine still drawing keys and clearing its table,
// work that it does not interrupt: those trials are counted as raised early.
void BM_StopLatency(benchmark::State& state) {
    char reply[TAVRIN_REPLY_MAX + 1];
    enginecommand(("set hashsize " + std::to_string(state.range(1))).c_str(), reply);
    const bool crowded = state.range(0) == 1;
    QuietStdout quiet;
    run_trials(state, [crowded](int trial, int* stop) {
        int host[8][8];
        const Pieces& position = crowded ? CROWDED_KINGS : POSITIONS[trial % std::size(POSITIONS)];
        host_board_of(position, host);
        HostMove record;
        char status[STATUS_LINE_MAX + 1];
        getmove(host, position.side, crowded ? 0.0 : 1e6, status, stop, 0, 0, &record);
        return std::strstr(status, "[nodes 0]") == nullptr;
    });
}
BENCHMARK(BM_StopLatency)
    ->Args({0, 4})
    ->Args({0, 128})
    ->Args({1, 4})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// The yardstick: a loop that does nothing but read the flag. Its tail is what
// the machine's scheduling adds to any stop, whatever the engine does.
void BM_StopLatencyOfABareLoop(benchmark::State& state) {
    run_trials(state, [](int, int* stop) {
        while (__atomic_load_n(stop, __ATOMIC_RELAXED) == 0) {}
        return true;
    });
}
BENCHMARK(BM_StopLatencyOfABareLoop)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
