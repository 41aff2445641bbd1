// A bounded load test of the web server on the loopback address: games that
// play, take back, ask for hints and run analyses, each with its page's
// WebSocket open, while slow clients dribble their requests beside them. The
// server runs in a child process, so that its memory and threads are its own.
//   tavrin_web_load [--seconds N] [--games G] [--slow S] [--warm-up N]
// Prints the requests per second, the slowest answer, and the server's RSS
// and threads before and after; exits 1 on any 5xx, any game whose moves do
// not lead to the position it shows, or memory or threads not back within
// 10 % once the games are closed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/engine_library.h"
#include "host/game.h"
#include "host/notation.h"
#include "tests/web/test_client.h"
#include "web/engine_service.h"
#include "web/server.h"

using namespace tavrin;
using namespace tavrin::web;
using namespace tavrin::web::testing;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Settings {
    double seconds = 120;
    double warm_up = 3;  // seconds of the same load before "before" is measured
    int games = 16;
    int slow = 30;
};

constexpr auto REPORT_EVERY = std::chrono::seconds(10);

struct Tally {
    std::atomic<long> requests{0};
    std::atomic<long> server_errors{0};
    std::atomic<long> no_answer{0};
    std::atomic<long> inconsistent{0};
    std::atomic<long> slowest_us{0};
    std::mutex mutex;
    std::vector<std::string> faults;  // the first few, for the report

    void fault(const std::string& what) {
        std::lock_guard lock(mutex);
        if (faults.size() < 10) faults.push_back(what);
    }
};

// The server's figures from /proc: resident memory in KiB and threads.
struct Usage {
    long rss_kib = 0;
    long threads = 0;
};

Usage usage_of(pid_t pid) {
    Usage usage;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") status >> usage.rss_kib;
        else if (key == "Threads:") status >> usage.threads;
        status.ignore(1 << 20, '\n');
    }
    return usage;
}

// The server in this (child) process until it is killed; its port goes to `out`.
[[noreturn]] void serve(int out) {
    // The engine echoes its status lines to standard output: not into the report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(1);
    host::EngineLibrary library;
    std::string error;
    if (!host::load_engine(nullptr, library, error)) {
        std::fprintf(stderr, "load test: %s\n", error.c_str());
        std::_Exit(1);
    }
    EngineService engine(library);
    Server server(engine, "load test");
    const int port = server.bind("127.0.0.1", 0, error);
    if (write(out, &port, sizeof port) != static_cast<ssize_t>(sizeof port) || port == 0) std::_Exit(1);
    close(out);
    server.run();
    std::_Exit(0);
}

class Client {
public:
    Client(int port, Tally& tally) : port_(port), tally_(tally) {}

    Json call(const std::string& method, const std::string& target, const Json& body = Json::object()) {
        const auto begun = Steady::now();
        const HttpAnswer answer = http_call(port_, {method, target, method == "POST" ? body.dump() : ""});
        const long took = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - begun).count();
        ++tally_.requests;
        long slowest = tally_.slowest_us.load();
        while (took > slowest && !tally_.slowest_us.compare_exchange_weak(slowest, took)) {}
        if (answer.status == 0) {
            ++tally_.no_answer;
            tally_.fault(method + " " + target + ": no answer");
        } else if (answer.status >= 500) {
            ++tally_.server_errors;
            tally_.fault(method + " " + target + ": HTTP " + std::to_string(answer.status) + " " + answer.body);
        }
        Json json = answer.status >= 200 && answer.status < 300 ? answer.json() : Json();
        return json.is_discarded() ? Json() : json;
    }

private:
    int port_;
    Tally& tally_;
};

// Whether the moves of a state, replayed by the host's rules from the start,
// lead to the position it shows at their end.
bool consistent(const Json& state) {
    if (!state.is_object() || !state["moves"].is_array()) return false;
    host::Position position;
    std::string error;
    host::parse_fen(host::START_FEN, position, error);
    const Json& moves = state["moves"];
    for (const Json& move : moves) {
        host::MoveEntry entry{};
        for (const Json& square : move["path"]) entry.squares[entry.count++] = square.get<int>();
        Move found;
        if (!host::find_entered_move(entry, position, found, error)) return false;
        position = host::play_move(position, found);
    }
    return state["ply"].get<size_t>() != moves.size() || state["position"]["fen"] == host::to_fen(position);
}

// One game: plays White against the engine, takes back, asks for hints and
// analyses, until the time is up.
void play_game(int port, Tally& tally, Steady::time_point until, unsigned seed) {
    Client client(port, tally);
    const Json created = client.call("POST", "/api/sessions");
    const std::string id = created.value("id", "");
    if (id.empty()) {
        tally.fault("no game created");
        ++tally.inconsistent;
        return;
    }
    const std::string base = "/api/sessions/" + id;
    TestSocket page(port, id);
    client.call("POST", base + "/players", {{"white", "human"}, {"black", "engine"}, {"seconds", 0.05}});
    std::mt19937 random(seed);
    while (Steady::now() < until) {
        const Json state = client.call("GET", base);
        if (state.is_null()) continue;
        if (!consistent(state)) {
            ++tally.inconsistent;
            tally.fault("game " + id.substr(0, 6) + ": its moves do not lead to " + state["position"].dump());
        }
        const int choice = static_cast<int>(random() % 20);
        if (!state["outcome"].is_null()) {
            client.call("POST", base + "/new");
        } else if (choice == 0) {
            client.call("POST", base + "/undo");
        } else if (choice == 1) {
            client.call("POST", base + "/hint");
        } else if (choice == 2) {
            client.call("POST", base + "/analysis", {{"on", true}});
            std::this_thread::sleep_for(300ms);
            client.call("POST", base + "/analysis", {{"on", false}});
        } else if (!state["legal"].empty()) {
            const Json& move = state["legal"][random() % state["legal"].size()];
            client.call("POST", base + "/move", {{"squares", move["path"]}});
        } else {
            std::this_thread::sleep_for(20ms);
        }
    }
    // Left without moves, the game makes room for the next run's.
    client.call("POST", base + "/new");
}

void play_games(int port, Tally& tally, int count, Steady::time_point until, unsigned seed) {
    std::vector<std::thread> games;
    for (int i = 0; i < count; ++i) games.emplace_back(play_game, port, std::ref(tally), until, seed + i);
    for (auto& game : games) game.join();
}

// A client that sends its request a byte at a time, slower than the server
// waits for a header: it is cut off, and comes again.
void dribble(int port, std::atomic<bool>& done) {
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    while (!done) {
        RawConnection connection(port);
        for (const char byte : request) {
            if (done || !connection.send(std::string(1, byte))) break;
            std::this_thread::sleep_for(700ms);
        }
    }
}

struct LoadRun {
    double seconds = 0;
    Usage peak;  // the most of each while it ran
};

// The games and the slow clients for `seconds`; returns once the pages are
// closed and the server has had a moment to end their searches and
// connections.
// `report`: the server's figures every REPORT_EVERY too.
LoadRun run_load(int port, Tally& tally, const Settings& settings, double seconds, unsigned seed, pid_t server,
                 bool report) {
    const auto begun = Steady::now();
    const auto until = begun + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    std::atomic<bool> done{false};
    std::vector<std::thread> slow;
    for (int i = 0; i < settings.slow; ++i) slow.emplace_back(dribble, port, std::ref(done));
    std::thread games([&] { play_games(port, tally, settings.games, until, seed); });
    LoadRun run;
    auto next_report = begun + REPORT_EVERY;
    while (Steady::now() < until) {
        const Usage now = usage_of(server);
        if (report && Steady::now() >= next_report) {
            const double at = std::chrono::duration<double>(Steady::now() - begun).count();
            std::printf("  at %.0f s: RSS %ld KiB, %ld threads\n", at, now.rss_kib, now.threads);
            std::fflush(stdout);
            next_report += REPORT_EVERY;
        }
        run.peak.rss_kib = std::max(run.peak.rss_kib, now.rss_kib);
        run.peak.threads = std::max(run.peak.threads, now.threads);
        std::this_thread::sleep_for(200ms);
    }
    games.join();
    run.seconds = std::chrono::duration<double>(Steady::now() - begun).count();
    done = true;
    for (auto& client : slow) client.join();
    std::this_thread::sleep_for(2s);
    return run;
}

bool within_tenth(long after, long before) { return after <= before + before / 10; }

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (name == "--seconds") settings.seconds = value;
        else if (name == "--games") settings.games = static_cast<int>(value);
        else if (name == "--slow") settings.slow = static_cast<int>(value);
        else if (name == "--warm-up") settings.warm_up = value;
    }
    if (argc % 2 == 0 || !(settings.seconds > 0) || settings.games < 1 || settings.games > 16 || settings.slow < 0 ||
        !(settings.warm_up >= 0)) {
        std::fprintf(stderr, "usage: tavrin_web_load [--seconds N] [--games 1-16] [--slow S] [--warm-up N]\n");
        return 2;
    }
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 1;
    const pid_t server = fork();
    if (server < 0) return 1;
    if (server == 0) {
        close(pipe_ends[0]);
        serve(pipe_ends[1]);
    }
    close(pipe_ends[1]);
    int port = 0;
    const bool told = read(pipe_ends[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port) && port > 0;
    close(pipe_ends[0]);
    const auto finish = [server](int code) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        return code;
    };
    if (!told) return finish(1);

    // The same load first, so that "before" is the server that has worked
    // (the engine's table, the memory its allocator keeps for as many
    // connections at once), not one unused: what grows after is what the
    // run leaves behind.
    if (settings.warm_up > 0) {
        Tally warm_up;
        run_load(port, warm_up, settings, settings.warm_up, 99, server, false);
    }
    const Usage before = usage_of(server);

    Tally tally;
    const LoadRun run = run_load(port, tally, settings, settings.seconds, 1234, server, true);
    const Usage after = usage_of(server);
    const double elapsed = run.seconds;
    const Usage peak = run.peak;
    const long requests = tally.requests.load();

    std::printf("load test: %d games and %d slow clients for %.1f s, after %.0f s of the same\n", settings.games,
                settings.slow, elapsed, settings.warm_up);
    std::printf("  requests: %ld, %.0f per second; slowest answer %.0f ms\n", requests, requests / elapsed,
                tally.slowest_us.load() / 1000.0);
    std::printf("  server RSS: %ld KiB before, %ld KiB at most under load, %ld KiB after\n", before.rss_kib,
                peak.rss_kib, after.rss_kib);
    std::printf("  server threads: %ld before, %ld at most under load, %ld after\n", before.threads, peak.threads,
                after.threads);
    std::printf("  5xx answers: %ld, unanswered: %ld, inconsistent games: %ld\n", tally.server_errors.load(),
                tally.no_answer.load(), tally.inconsistent.load());
    for (const std::string& fault : tally.faults) std::printf("  fault: %s\n", fault.c_str());
    const bool passed = tally.server_errors == 0 && tally.no_answer == 0 && tally.inconsistent == 0 &&
                        within_tenth(after.rss_kib, before.rss_kib) && within_tenth(after.threads, before.threads);
    std::printf("load test: %s\n", passed ? "passed" : "FAILED");
    return finish(passed ? 0 : 1);
}
