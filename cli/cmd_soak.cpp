// tavrin soak: engine-against-engine games through the exports with every
// move checked, or (--memory) many move requests under changing hash sizes.
#if defined(_WIN32)
#include <io.h>
#endif
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/soak.h"
#include "host/engine_library.h"
#include "host/move_stop.h"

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

// Copies the descriptor before freopen() closes the original, so that the report still reaches the
// terminal, file or pipe the command was started with. If no copy can be made, standard output is
// returned as it is and the report shares it with the engine's lines.
FILE* report_stream() {
    const int copy = dup(STDOUT_FILENO);
    FILE* report = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (report == nullptr) return stdout;
    if (std::freopen(NULL_DEVICE, "w", stdout) == nullptr) return report;
    return report;
}

constexpr const char* SOAK_STOPPED_MESSAGE = "\n[stop] soak stopped: the report follows; Ctrl-C again quits\n";

bool terminal(FILE* file) {
#if defined(_WIN32)
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

// Runs one of two checks: games by default, or move requests when --memory is given. Both get the
// same engine, stop flag and report stream, and their result is the exit status.
int soak_main(const Arguments& arguments) {
    // A billion games or calls is days of play: past it a count is a typo.
    constexpr int64_t MOST = 1'000'000'000;
    int64_t games = SoakGames{}.games, seed = 1, calls = 0;
    int plies = SoakGames{}.max_plies;
    // Negative means not given: 0 is a valid time, so it cannot serve as the mark.
    double seconds = -1, max_seconds = -1;
    std::string error;
    // The chain stops at the first bad option, whose message is the one shown.
    if (!read_count(arguments, "--games", 1, MOST, games, error) ||
        !read_seconds(arguments, "--time", 0, 1e6, seconds, error) ||
        !read_seconds(arguments, "--max-time", 0, 1e6, max_seconds, error) ||
        !read_count(arguments, "--seed", 0, UINT32_MAX, seed, error) ||
        !read_count(arguments, "--plies", 1, 100000, plies, error) ||
        !read_count(arguments, "--memory", 1, MOST, calls, error))
        return usage_error(arguments, error);
    EngineLibrary engine;
    if (!load_engine(arguments.value("--engine"), engine, error)) return command_error(arguments, error, 2);

    // Progress goes to a terminal only: a log is given the report alone.
    FILE* progress = terminal(stderr) ? stderr : nullptr;
    // From here on, what is printed to standard output is lost; the results must go to report.
    FILE* report = report_stream();
    // Static, so that the address given to the interrupt target stays valid as long as the
    // process; it is set to 0 on each call because the initialisation happens only once.
    static int stop;
    stop = 0;
    install_interrupt_handler();
    const InterruptTarget interrupt(&stop, SOAK_STOPPED_MESSAGE);
    int status;
    // --memory takes 1 or more, so 0 can only mean that it was not given. The limits on games,
    // plies and the longest time have no part in this branch.
    if (calls > 0) {
        SoakMemory options;
        options.calls = calls;
        // Set only when --time was given, so that each kind of run keeps its own default.
        if (seconds >= 0) options.seconds = seconds;
        // Loses nothing: --seed was read with UINT32_MAX as its limit.
        options.seed = static_cast<uint32_t>(seed);
        options.stop = &stop;
        status = soak_memory(engine, options, report);
    } else {
        SoakGames options;
        options.games = games;
        if (seconds >= 0) options.seconds = seconds;
        // Comes after the time a move is settled, since the default limit is worked out from it.
        options.max_seconds = max_seconds >= 0 ? max_seconds : default_max_seconds(options.seconds);
        options.seed = static_cast<uint32_t>(seed);
        options.max_plies = plies;
        options.stop = &stop;
        options.progress = progress;
        status = soak_games(engine, options, report);
    }
    // Flushed but not closed, as report may be standard output itself.
    std::fflush(report);
    return status;
}

// The defaults named here are plain text, while the code takes those of games and plies from
// SoakGames: the two must be changed together.
constexpr OptionEntry OPTIONS[] = {
    {"--games", "N", "games to play, 1 or more (default 100)"},
    {"--time", "S", "seconds a move, 0 to 1000000 (default 0.003; 0 with --memory)"},
    MAX_TIME_OPTION,
    {"--seed", "S", "seed of the random openings, 0 to 4294967295 (default 1)"},
    {"--plies", "P", "a game still going after P plies is drawn, 1 to 100000 (default 150)"},
    ENGINE_OPTION,
    {"--memory", "CALLS",
     "instead of games: CALLS move requests under changing hash sizes, checking "
     "that the resident memory stays bounded"},
};

}  // namespace

constexpr const char DETAILS[] =
    "Every move is checked: legal, the board handed back is the position after it,\n"
    "the record agrees, islegal accepts it, the status text stays in its buffer.\n"
    "The first fault is reported with its position; the exit status is then 1.\n"
    "On a terminal a line shows the game under way. Ctrl-C ends the run after the\n"
    "move under way and reports what was checked (exit status 130).\n\n"
    "examples:\n"
    "  tavrin soak --games 100 --time 0.003\n"
    "  tavrin soak --memory 2000 --engine build/libtavrin.so";

const CommandEntry soak_command = {.name = "soak",
                                   .summary = "play fast engine games checking every move",
                                   .operands = "",
                                   .min_operands = 0,
                                   .max_operands = 0,
                                   .options = OPTIONS,
                                   .details = DETAILS,
                                   .run = soak_main};

}  // namespace tavrin::cli
