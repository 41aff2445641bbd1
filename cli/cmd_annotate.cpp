// tavrin annotate: every move of a game judged by the engine, written back as
// annotated PDN; tavrin annotate --merge: the outputs of shards put together.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "engine/builtin.h"
#include "host/annotate.h"
#include "host/echo.h"
#include "host/engine_calls.h"
#include "host/text_file.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The options by which a Windows worker is told its task and its output file.
constexpr const char* ANNOTATE_TASK_OPTION = "--task";
constexpr const char* ANNOTATE_OUTPUT_OPTION = "--task-output";

// The most jobs at a time: Windows waits on at most 64 processes.
constexpr int MAX_JOBS = 64;
// Seconds a position for an engine library, which takes no depth.
constexpr double LIBRARY_SECONDS = 1.0;

// Starts with a newline because the progress bar leaves the cursor in the middle of its line.
constexpr const char* STOP_MESSAGE = "\n[stop] writing what is finished; Ctrl-C again quits\n";

// What the command line asks for; the initial values are the defaults. A `seconds` above 0 takes
// precedence over `depth` wherever a search is built. `options.database` is filled in later by
// annotate_main and is borrowed, not owned.
struct AnnotateCommand {
    std::string input;
    std::string out;  // empty or "-": standard output
    std::string engine_path = "builtin";
    int depth = DEFAULT_ANNOTATE_DEPTH;
    double seconds = 0;             // > 0: a time a position instead of the depth
    int check_plies = CHECK_PLIES;  // 0: no deeper check of the marks
    bool quiet = false;
    AnnotateOptions options;
};

// hardware_concurrency may return 0 when the number of cores is unknown; the clamp turns that into
// one job, and 96 cores into 64.
int default_jobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, MAX_JOBS);
}

bool is_terminal(FILE* file) {
#if defined(_WIN32)
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

// Fills `command` from the arguments, or returns false with the reason in `error`. Values are read
// first and combinations judged afterwards. It opens no file, and a Windows worker goes through it
// too, so parent and worker must be given options that lead to the same run.
bool read_annotate_options(const Arguments& arguments, AnnotateCommand& command, std::string& error) {
    AnnotateOptions& options = command.options;
    options.jobs = default_jobs();
    options.worker.task_option = ANNOTATE_TASK_OPTION;
    options.worker.output_option = ANNOTATE_OUTPUT_OPTION;
    // The chain stops at the first bad value, so `error` holds that option's message. The lower
    // bound of 0.001 for --time matters further down: `seconds` still being 0 means that no time
    // was given.
    if (!read_count(arguments, "--game", 1, 1000000, options.game, error) ||
        !read_search_depth(arguments, FIRST_SEARCH_DEPTH, command.depth, error) ||
        !read_seconds(arguments, "--time", 0.001, 1e6, command.seconds, error) ||
        !read_count(arguments, "--jobs", 1, MAX_JOBS, options.jobs, error) ||
        !read_count(arguments, "--check-plies", 0, builtin::MAX_DEPTH, command.check_plies, error) ||
        !read_shard(arguments, options.shard, options.shards, error))
        return false;
    // --all has no effect of its own, every game being the default; it is looked at here just to
    // refuse the contradiction with --game.
    if (arguments.flag("--game") && (arguments.flag("--all") || arguments.flag("--shard"))) {
        error = "--game chooses one game: it goes with neither --all nor --shard";
        return false;
    }
    if (arguments.flag("--depth") && arguments.flag("--time")) {
        error = "give --depth or --time, not both";
        return false;
    }
    if (const char* path = arguments.value("--engine")) command.engine_path = path;
    // From here on a library engine has `seconds` above 0, either from --time or from the default,
    // which the search and the Annotator text both rely on. A --depth is refused rather than
    // dropped silently.
    if (command.engine_path != "builtin") {
        if (arguments.flag("--depth")) {
            error = "an engine library is told a time, not a depth: give --time";
            return false;
        }
        if (command.seconds == 0) command.seconds = LIBRARY_SECONDS;
    }
    if (const char* path = arguments.value("--out")) command.out = path;
    command.quiet = arguments.flag("--quiet");
    options.algebraic = arguments.flag("--algebraic");
    options.numeric = arguments.flag("--numeric");
    if (options.algebraic && options.numeric) {
        error = "give --algebraic or --numeric, not both";
        return false;
    }
    // The command table sets no upper limit on the operands because --merge takes several files,
    // so the ordinary run has to check for exactly one itself.
    if (arguments.operands.size() != 1) {
        error = "annotate takes one PDN file (several only with --merge)";
        return false;
    }
    command.input = arguments.operands.front();
    return true;
}

// What the Annotator tag says: the engine and how long it looked, and the
// endgame database when one judged.
std::string annotator_of(const AnnotateCommand& command, const EngineLibrary& engine) {
    // With the default options the engine's name is followed by ", depth 15"; with --time 0.5 by
    // ", 0.5 s a position". The database is named if `options.database` is set, so that pointer
    // must still be valid when this is called.
    char how[64];
    if (command.seconds > 0) std::snprintf(how, sizeof how, ", %g s a position", command.seconds);
    else std::snprintf(how, sizeof how, ", depth %d", command.depth);
    std::string text = engine_name(engine, "engine") + how;
    if (command.options.database != nullptr)
        text += ", endgame database of " + std::to_string(command.options.database->pieces()) + " pieces";
    return text;
}

// "1:05", "1:02:03".
std::string clock_text(double seconds) {
    // Adding 0.5 before the cut rounds to the nearest second: 59.6 becomes 60 and prints as 1:00,
    // and 3723.4 becomes 3723 and prints as 1:02:03. Negative times are not expected.
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Progress on standard error: a bar redrawn in place on a terminal, else a
// line for each game finished and, in a long game, one every half minute.
class ProgressDisplay {
public:
    explicit ProgressDisplay(bool quiet) : quiet_(quiet), terminal_(is_terminal(stderr)) {}

    // Called by the analysis with the current counts. It either draws and notes the time in
    // last_shown_, or returns early and leaves that time alone, so the intervals are measured from
    // the last output that really appeared.
    void show(const AnnotateProgress& progress) {
        if (quiet_) return;
        const double elapsed = seconds_since(started_);
        // Assumes that the remaining positions take as long as the finished ones did on average:
        // 20 of 50 done in 10 s is 0.5 s each, so 30 more give 15 s. With none done there is no
        // average and 0 is shown.
        const double left = progress.positions_done > 0
                                ? elapsed / static_cast<double>(progress.positions_done) *
                                      static_cast<double>(progress.positions - progress.positions_done)
                                : 0;
        const std::string figures = "games " + std::to_string(progress.games_done) + "/" +
                                    std::to_string(progress.games) + "  positions " +
                                    std::to_string(progress.positions_done) + "/" + std::to_string(progress.positions) +
                                    "  " + clock_text(elapsed) + "  about " + clock_text(left) + " left";
        const bool all_done = progress.positions_done == progress.positions;
        if (terminal_) {
            // At most about ten redraws a second, so that fast searches do not flood the terminal.
            // The final state is exempt, otherwise the bar could stop short of full.
            if (!all_done && seconds_since(last_shown_) < 0.1) return;
            constexpr int WIDTH = 24;
            // Whole-number division rounds down, so the bar is full just when everything is done:
            // 7 of 10 positions fill 7 * 24 / 10 = 16 places. A run with no positions counts as
            // full, which also avoids dividing by zero.
            const int filled = progress.positions == 0
                                   ? WIDTH
                                   : static_cast<int>(progress.positions_done * WIDTH / progress.positions);
            // The carriage return draws over the previous bar, and the three spaces at the end
            // wipe out what is left of it when the new text is a little shorter.
            std::fprintf(stderr, "\r[%s%s] %s   ", std::string(static_cast<size_t>(filled), '#').c_str(),
                         std::string(static_cast<size_t>(WIDTH - filled), '.').c_str(), figures.c_str());
            drawn_ = true;
        } else if (progress.finished != nullptr) {
            // A finished game is reported at once, whatever the time since the last line; the
            // half-minute wait applies to the updates in between.
            std::fprintf(stderr, "game %d annotated: %s\n", progress.finished->number, figures.c_str());
        } else if (seconds_since(last_shown_) >= 30) {
            std::fprintf(stderr, "%s\n", figures.c_str());
        } else {
            return;
        }
        std::fflush(stderr);
        last_shown_ = std::chrono::steady_clock::now();
    }

    // Ends the bar's line, so that what follows starts on a line of its own.
    void finish() {
        // Writes nothing when no bar was drawn, as with --quiet or a redirected standard error,
        // and a second call adds no further newline.
        if (drawn_) std::fprintf(stderr, "\n");
        drawn_ = false;
    }

    double elapsed() const { return seconds_since(started_); }

private:
    static double seconds_since(std::chrono::steady_clock::time_point then) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
    }

    bool quiet_, terminal_, drawn_ = false;
    // Must stay declared before last_shown_, which copies it: members are initialised in the order
    // of declaration. Starting both at the same moment also holds back the first bar for 0.1 s and
    // the first half-minute line for 30 s.
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_shown_ = started_;
};

// An empty path, which is what a missing --out leaves, is turned into the name for standard
// output, so that replace_text_file has one form to handle.
bool write_output(const std::string& path, const std::string& text, std::string& error) {
    return replace_text_file(path.empty() ? std::string(STANDARD_STREAM) : path, text, error);
}

// The output must not replace the games it is made from.
bool check_output_path(const std::string& out, const std::vector<std::string>& inputs, std::string& error) {
    // Returns false with a message when `out` is one of the inputs or cannot be written. Both
    // callers ask before the real work begins, so that a bad path does not cost a finished
    // analysis. Standard output has nothing to check.
    if (out.empty() || is_standard_stream(out)) return true;
    for (const std::string& input : inputs) {
        std::error_code code;
        if (is_standard_stream(input)) continue;
        // Comparing the names catches the plain case; equivalent also finds the same file under
        // another spelling or through a link. With the error code passed in it returns false
        // instead of throwing when a path does not exist, which is normal for a new output.
        if (out == input || std::filesystem::equivalent(path_of(out), path_of(input), code)) {
            error = "--out '" + out + "' is an input; the annotated games go to another file";
            return false;
        }
    }
    return check_writable_file(out, error);
}

// Where an annotation stopped, and what was written.
void report_stop(const AnnotateRun& run) {
    // A game is whole when it has as many assessed moves as moves played; one with some of them is
    // listed, for example "game 2 to ply 31 of 60". Equality is tested first, so a game without
    // moves counts as whole. A game with moves but none assessed shows up just in the total.
    size_t whole = 0;
    std::string part;
    for (const AnnotatedGame& game : run.games) {
        const size_t assessed = game.analysis.moves.size();
        if (assessed == game.record.game.moves.size()) {
            ++whole;
        } else if (assessed > 0) {
            char text[96];
            std::snprintf(text, sizeof text, "%sgame %d to ply %zu of %zu", part.empty() ? "" : ", ", game.number,
                          assessed, game.record.game.moves.size());
            part += text;
        }
    }
    std::fprintf(stderr, "tavrin annotate: stopped: %zu of %zu games annotated whole%s%s; the rest are left out\n",
                 whole, run.games.size(), part.empty() ? "" : ", in part: ", part.c_str());
}

// Puts shard outputs together without loading an engine. Every shard is read into memory before
// anything is written, so an unreadable one ends the command with status 2 and no output. Gaps in
// the numbering are reported but do not prevent the merge; they change the exit status to 1.
int merge_main(const Arguments& arguments) {
    std::string error;
    // value gives null when the option is absent, and a std::string must not be built from a null
    // pointer.
    const std::string out = arguments.value("--out") ? arguments.value("--out") : "";
    if (!check_output_path(out, arguments.operands, error)) return command_error(arguments, error, 2);
    std::vector<ShardOutput> shards;
    for (const std::string& path : arguments.operands) {
        ShardOutput shard{path, {}};
        if (!read_text_file(path, shard.text, error)) return command_error(arguments, error, 2);
        shards.push_back(std::move(shard));
    }
    std::string merged;
    std::vector<int> missing;
    if (!merge_annotated(shards, merged, missing, error)) return command_error(arguments, error, 2);
    if (!missing.empty()) {
        std::string list;
        for (const int number : missing) {
            if (!list.empty()) list += ' ';
            list += std::to_string(number);
        }
        std::fprintf(stderr,
                     "tavrin annotate: no shard holds game%s %s (skipped, or a shard is missing); the games "
                     "there are merged\n",
                     missing.size() == 1 ? "" : "s", list.c_str());
    }
    if (!write_output(out, merged, error)) return command_error(arguments, error, 2);
    // Not the whole collection: a script must not take it for one.
    return missing.empty() ? 0 : 1;
}

// The search that checks a move before it is marked, none with --check-plies 0.
PositionSearch deeper_search(const AnnotateCommand& command, const EngineLibrary& engine, int* stop) {
    // An empty search tells the analysis that there is no second look. The order of the tests
    // below matters: a library engine has `seconds` set as well and would otherwise be taken for
    // the built-in one.
    if (command.check_plies == 0) return {};
    if (command.engine_path != "builtin") return library_search(engine, check_seconds(command.seconds), stop);
    // With a time limit the number of plies does not enter: --check-plies then merely switches the
    // check on or off, and check_seconds sets its length from the time per position.
    if (command.seconds > 0) return builtin_search(0, check_seconds(command.seconds), stop);
    return builtin_search(check_depth(command.depth, command.check_plies), 0, stop);
}

// The work of a Windows worker: one task of the run, its text into a file.
int run_worker_task(const Arguments& arguments, const AnnotateCommand& command, const AnnotateRun& run,
                    const PositionSearch& search, const PositionSearch& deeper) {
    // The task is known by its index alone, so the worker has to arrive at the same list as its
    // parent: the same games chosen and the same number of jobs given to annotate_tasks. A
    // difference in either would make the index point at other work.
    std::string error;
    size_t task = 0;
    const char* output_path = arguments.value(ANNOTATE_OUTPUT_OPTION);
    const std::vector<AnnotateTask> tasks = annotate_tasks(run, command.options.jobs);
    int64_t index = 0;
    // The index must lie between 0 and the number of tasks less one; with 8 tasks, 7 is the last.
    // Whatever read_count objects to is replaced by one message that covers both options.
    if (output_path == nullptr ||
        !read_count(arguments, ANNOTATE_TASK_OPTION, 0, static_cast<int64_t>(tasks.size()) - 1, index, error))
        return usage_error(
            arguments, std::string(ANNOTATE_TASK_OPTION) + " needs a task of this run and " + ANNOTATE_OUTPUT_OPTION);
    task = static_cast<size_t>(index);
    std::string text;
    // The pieces are collected in memory and written in one go after the task has ended, so the
    // output file does not grow while the search runs.
    run_annotate_task(run, tasks[task], search, deeper, [&text](std::string_view piece) { text += piece; });
    return write_worker_output(output_path, text) ? 0 : 1;
}

// Runs in a fixed order: options, engine, games, searches, then the worker's exit or the parent's
// output check, database, analysis and writing. What can fail cheaply comes before the long
// analysis. Status 2 stands for a run that could not be read or written, 1 for one with games
// missing, 130 for a stopped one.
int annotate_main(const Arguments& arguments) {
    // Has to come first: read_annotate_options would refuse the several files that a merge takes.
    if (arguments.flag("--merge")) return merge_main(arguments);
    AnnotateCommand command;
    std::string error;
    if (!read_annotate_options(arguments, command, error)) return usage_error(arguments, error);
    EngineLibrary engine;
    AnnotateRun run;
    if (!load_engine(command.engine_path.c_str(), engine, error)) return command_error(arguments, error, 2);
    // A read error names the file itself.
    // Standard input is read whole: on Windows the workers read it again.
    std::string text;
    const bool from_input = is_standard_stream(command.input);
    if (from_input && !read_text_file(command.input, text, error)) return command_error(arguments, error, 2);
    // For a named file `text` is still empty at this point and open supplies the games; for
    // standard input the reader works on the text read above.
    PdnReader reader(text);
    if (!from_input && !reader.open(command.input, error)) return command_error(arguments, error, 2);
    if (!choose_games(reader, command.options, run, error))
        return command_error(arguments, quoted_input(command.input) + ": " + error, 2);
#if defined(_WIN32)
    // A worker is a new process and cannot read again what this one has already taken from
    // standard input, so the text is kept to be handed on.
    if (from_input) command.options.worker.standard_input = text;
#endif
    // Both searches and the interrupt target are given this address; static storage keeps it valid
    // until the program ends.
    static int stop = 0;
    // Just one limit is in force: with --time the depth is passed as 0, and without it `seconds`
    // is still 0 and the depth decides.
    const PositionSearch search = command.engine_path == "builtin"
                                      ? builtin_search(command.seconds > 0 ? 0 : command.depth, command.seconds, &stop)
                                      : library_search(engine, command.seconds, &stop);
    const PositionSearch deeper = deeper_search(command, engine, &stop);
    // A worker leaves here, before the output check, the database, the messages and the progress
    // display, all of which belong to the parent. Moving any of them above this line would repeat
    // it for each task.
    if (arguments.flag(ANNOTATE_TASK_OPTION)) return run_worker_task(arguments, command, run, search, deeper);
    if (!check_output_path(command.out, {command.input}, error)) return command_error(arguments, error, 2);
    // Owns the database until the function returns. `options.database` borrows it, and the
    // analysis, the annotated text and the Annotator tag come after, so it must not be released
    // earlier.
    std::unique_ptr<egdb::Database> database;
    if (!read_database(arguments, database, error)) return command_error(arguments, error, 2);
    command.options.database = database.get();

    if (run.converted)
        std::fprintf(stderr, "tavrin annotate: %s is not UTF-8: read as Windows-1251, written as UTF-8\n",
                     quoted_input(command.input).c_str());
    for (const std::string& reason : run.skipped) std::fprintf(stderr, "tavrin annotate: skipped %s\n", reason.c_str());
    for (const std::string& reason : run.warnings) std::fprintf(stderr, "tavrin annotate: %s\n", reason.c_str());
    // Its clock starts here, so the time and the rate reported at the end leave out loading the
    // engine, reading the games and opening the database.
    ProgressDisplay display(command.quiet);
    install_interrupt_handler();
    {
        // The braces confine the interrupt target to the analysis, so it is gone before the
        // results are put together and written.
        const InterruptTarget interrupt(&stop, STOP_MESSAGE);
        analyse_games(run, command.options, search, deeper, &stop,
                      [&display](const AnnotateProgress& progress) { display.show(progress); });
    }
    // Needed before the next message, which would otherwise continue on the bar's line.
    display.finish();
    // Reported but not counted as a failure: the engine's judgement took the place of the
    // database's, and the exit status stays as it was.
    if (!run.database_error.empty())
        std::fprintf(stderr, "tavrin annotate: the engine judged what the endgame database could not read: %s\n",
                     run.database_error.c_str());
    // Reached after a stop or a failed game too, so finished work is written in those cases as
    // well; the exit status below tells them apart.
    if (!write_output(command.out, annotated_text(run, command.options, annotator_of(command, engine)), error))
        return command_error(arguments, error, 2);

    bool failed = !run.skipped.empty();
    size_t positions = 0;
    for (const AnnotatedGame& game : run.games) {
        // `done` counts as 1 or 0, so the sum is the number of positions really searched or looked
        // up, also in games that were cut off or failed.
        for (const PositionAnalysis& position : game.analysis.positions) positions += position.done;
        if (game.error.empty()) continue;
        std::fprintf(stderr, "tavrin annotate: game %d: %s\n", game.number, game.error.c_str());
        failed = true;
    }
    if (run.stopped) report_stop(run);
    if (!command.quiet) {
        const double seconds = display.elapsed();
        std::fprintf(stderr, "%zu positions in %.1f s, %.2f a second%s%s\n", positions, seconds,
                     seconds > 0 ? static_cast<double>(positions) / seconds : 0.0,
                     command.out.empty() || is_standard_stream(command.out) ? "" : "; written to ",
                     is_standard_stream(command.out) ? "" : command.out.c_str());
    }
    // Tested before `failed`, so a stopped run gives 130 even if games were skipped as well. The
    // number is the shell convention for a program ended by Ctrl-C, 128 plus signal 2.
    if (run.stopped) return 130;
    return failed ? 1 : 0;
}

// The help texts below spell these numbers out as plain text; the assertions make the build fail
// if a constant changes and its text does not.
static_assert(DEFAULT_ANNOTATE_DEPTH == 15, "the help of --depth gives the default");
static_assert(CHECK_PLIES == 4 && CHECK_TIME_FACTOR == 4, "the help of --check-plies gives the default");
constexpr OptionEntry OPTIONS[] = {
    {"--game", "N", "annotate only game N of the file (default: every game)"},
    {"--all", nullptr, "annotate every game of the file (the default)"},
    {"--depth", "D",
     "search each position to depth D, 3 to 49 (default 15; the engine's first\n"
     "iteration is depth 3); the same game then gives"
     "the same annotation on every run, with any --jobs, on every build"},
    {"--time", "S", "search each position for S seconds instead, 0.001 to 1000000"},
    {"--check-plies", "P",
     "before a move is marked, search it and the engine's move again P plies deeper\n"
     "(default 4; with --time four times as long) and mark it by that; 0: no check"},
    {"--jobs", "N",
     "engine processes at a time, 1 to 64 (default: the number of cores); many games\n"
     "split across them by game, fewer games than jobs by position"},
    {"--shard", "K/N",
     "annotate only shard K of N: every N-th game, from game K; --merge puts the\n"
     "shards' outputs back together"},
    {"--out", "FILE",
     "write the annotated games to FILE (a file through a temporary file, the target\n"
     "of a link, a FIFO or device directly; never the input) instead of standard\n"
     "output ('-')"},
    {"--merge", nullptr,
     "put the outputs of annotate --shard (the FILE arguments) back in the order of\n"
     "their collection"},
    ENGINE_OPTION,
    EGDB_OPTION,
    NO_EGDB_OPTION,
    {"--algebraic", nullptr,
     "write every game's moves as c3-d4 (default: each game in the notation it was\n"
     "written in)"},
    {"--numeric", nullptr, "write every game's moves as 22-18"},
    {"--quiet", nullptr, "no progress on standard error"},
    {ANNOTATE_TASK_OPTION, "I",
     "on Windows, annotate starts tavrin again with this option for each task:\n"
     "do only task I of the run that started it",
     false, true},
    {ANNOTATE_OUTPUT_OPTION, "FILE", "with --task: where that task's analyses go", false, true},
};

}  // namespace

// The backslash in "?\?)" has to stay: two question marks followed by a closing parenthesis form a
// trigraph, which a compiler that honours trigraphs turns into a square bracket.
constexpr const char DETAILS[] =
    "Each position is searched; a move's loss is the engine's move's value less the\n"
    "played move's, both searched after the move, in men from the mover's view.\n"
    "Marks: ?! from a loss of 0.3 men, ? from 0.7, ?? from 1.5, and ?? for a move\n"
    "that throws away a won position (above +1.5) or a forced win; forced moves\n"
    "are never marked. A move that would be marked is searched again deeper, with\n"
    "the engine's move (--check-plies), and marked by that: a mark the deeper\n"
    "search takes back is not given, one it shrinks is the smaller. The output\n"
    "gives each move's evaluation from White's side as {[%eval 0.35]}, the mark\n"
    "as a NAG ($6 ?!, $2 ?, $4 ?\?), the engine's move and line as a variation\n"
    "after a marked move, and a summary of each side before the first move: the\n"
    "average loss, the count of each mark and the critical moments (the marked\n"
    "moves, and those from winning, a man up, to drawn or lost). A position in the\n"
    "endgame database (--egdb) gets its result in place of the evaluation, as\n"
    "{[%egdb White wins in 7 moves (13 plies)]}, with a tournament draw rule that\n"
    "would end the win sooner beside it; a move there is marked by the database\n"
    "alone: ?? when it turns a win into a draw or a loss, or a draw into a loss,\n"
    "none when it keeps its result. A broken game is\n"
    "reported and skipped. Ctrl-C writes what is finished and says where it\n"
    "stopped; a second Ctrl-C quits. An engine\n"
    "library (--engine PATH) is given a time a search (--time, default 1 s): its\n"
    "exports take no depth. FILE.pdn '-' reads the games from standard input.\n"
    "Exit status 0 when every game was annotated whole, 1 when one was skipped or\n"
    "failed (or, with --merge, is in no shard), 2 when the file cannot be read or\n"
    "the output written, 130 when stopped.\n\n"
    "examples:\n"
    "  tavrin annotate game.pdn --out annotated.pdn\n"
    "  tavrin annotate games.pdn --shard 3/8 --out shard3.pdn\n"
    "  tavrin annotate --merge shard*.pdn --out annotated.pdn";

// The -1 leaves the number of files open for --merge; an ordinary run is held to one file by
// read_annotate_options.
const CommandEntry annotate_command = {.name = "annotate",
                                       .summary = "judge every move of a game and write it as annotated PDN",
                                       .operands = "FILE.pdn",
                                       .min_operands = 1,
                                       .max_operands = -1,
                                       .options = OPTIONS,
                                       .details = DETAILS,
                                       .run = annotate_main};

}  // namespace tavrin::cli
