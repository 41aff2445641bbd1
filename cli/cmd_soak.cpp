#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "host/engine_library.h"
#include "cli/options.h"
#include "cli/soak.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The engine echoes every status line on standard output: thousands of moves
// would bury the report. Standard output goes to /dev/null for the run and
// the report to a copy of the original.
#if defined(_WIN32)
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

FILE* report_stream() {
    const int copy = dup(STDOUT_FILENO);
    FILE* report = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (report == nullptr) return stdout;
    if (std::freopen(NULL_DEVICE, "w", stdout) == nullptr) return report;
    return report;
}

void print_usage() {
    std::fprintf(stderr,
                 "usage: tavrin soak [--games N] [--time S] [--seed S] [--plies P] [--engine PATH]\n"
                 "       tavrin soak --memory CALLS [--time S] [--seed S] [--engine PATH]\n");
}

}  // namespace

// tavrin soak: engine-against-engine games through the exports with every move
// checked, or (--memory) many move requests under changing hash sizes.
int soak_main(int argc, char** argv) {
    if (!check_options("soak", argc, argv, {"--games", "--time", "--seed", "--plies", "--engine", "--memory"}, {})) {
        print_usage();
        return 2;
    }
    int64_t games = SoakGames{}.games, seed = 1, plies = SoakGames{}.max_plies, calls = 0;
    double seconds = -1;
    const char* games_text = option_value(argc, argv, "--games");
    const char* time_text = option_value(argc, argv, "--time");
    const char* seed_text = option_value(argc, argv, "--seed");
    const char* plies_text = option_value(argc, argv, "--plies");
    const char* memory_text = option_value(argc, argv, "--memory");
    if ((games_text && !parse_int(games_text, 1, LONG_MAX, games)) ||
        (time_text && !parse_seconds(time_text, seconds)) ||
        (seed_text && !parse_int(seed_text, 0, UINT32_MAX, seed)) ||
        (plies_text && !parse_int(plies_text, 1, 100000, plies)) ||
        (memory_text && !parse_int(memory_text, 1, LONG_MAX, calls))) {
        print_usage();
        return 2;
    }
    EngineLibrary engine;
    std::string error;
    if (!load_engine(option_value(argc, argv, "--engine"), engine, error)) {
        std::fprintf(stderr, "tavrin soak: %s\n", error.c_str());
        return 2;
    }

    FILE* report = report_stream();
    int status;
    if (memory_text) {
        SoakMemory options;
        options.calls = calls;
        if (seconds >= 0) options.seconds = seconds;
        options.seed = static_cast<uint32_t>(seed);
        status = soak_memory(engine, options, report);
    } else {
        SoakGames options;
        options.games = games;
        if (seconds >= 0) options.seconds = seconds;
        options.seed = static_cast<uint32_t>(seed);
        options.max_plies = static_cast<int>(plies);
        status = soak_games(engine, options, report);
    }
    std::fflush(report);
    return status;
}

}  // namespace tavrin::cli
