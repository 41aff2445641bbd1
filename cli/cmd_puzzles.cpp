// tavrin puzzles: the positions of a collection's games where one move wins,
// written as a PDN collection of puzzles.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "engine/builtin.h"
#include "host/echo.h"
#include "host/game_analysis.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/puzzles.h"
#include "host/text_file.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// Starts with a newline so that it does not run on from the progress line, which is redrawn
// without one.
constexpr const char* STOP_MESSAGE = "\n[stop] keeping the puzzles found so far; Ctrl-C again quits\n";

// The defaults stand when an option is not given: shard 1 of 1 takes every game, and the puzzles
// go to standard output.
struct PuzzlesCommand {
    std::string input;
    std::string out{STANDARD_STREAM};
    int depth = DEFAULT_PUZZLE_DEPTH;
    int shard = 1, shards = 1;
    bool quiet = false;
};

bool is_terminal(FILE* file) {
#if defined(_WIN32)
    return _isatty(_fileno(file)) != 0;
#else
    return isatty(fileno(file)) != 0;
#endif
}

// The steady clock is used because it never goes back, as the time of day may when it is set.
double seconds_since(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

// "1:05", "1:02:03".
std::string clock_text(double seconds) {
    // Rounds to the nearest second before splitting: 59.6 becomes 60 and reads "1:00". 3725
    // seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, "1:02:05".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Fills the command from the arguments, or returns false with the reason in error, which
// puzzles_main reports as a usage error.
bool read_puzzles_options(const Arguments& arguments, PuzzlesCommand& command, std::string& error) {
    // The upper bound leaves room for the confirming search, which goes PUZZLE_DEEPER plies beyond
    // this depth.
    if (!read_count(arguments, "--depth", 1, builtin::MAX_DEPTH - PUZZLE_DEEPER, command.depth, error) ||
        !read_shard(arguments, command.shard, command.shards, error))
        return false;
    if (const char* path = arguments.value("--out")) command.out = path;
    command.quiet = arguments.flag("--quiet");
    // front() needs an operand to be there: puzzles_command asks for exactly one.
    command.input = arguments.operands.front();
    // The puzzles are added to --out: it must not be the games they come from.
    if (!is_standard_stream(command.out) && !is_standard_stream(command.input)) {
        // With an error code, equivalent() returns false instead of throwing when it cannot
        // compare, as when there is no file at --out or at the input.
        std::error_code code;
        // The same spelling is caught without touching the disk; equivalent() then catches two
        // names of one file, such as a link or a relative and an absolute path.
        if (command.out == command.input ||
            std::filesystem::equivalent(path_of(command.out), path_of(command.input), code)) {
            error = "--out " + quoted_input(command.out) + " is the input; the puzzles go to another file";
            return false;
        }
    }
    return true;
}

// Progress on standard error: a line redrawn in place on a terminal, else a
// line for each game.
class ProgressDisplay {
public:
    ProgressDisplay(bool quiet, int games) : quiet_(quiet), terminal_(is_terminal(stderr)), games_(games) {}

    // Called for each position the search reports, on a terminal only; game_done() serves the
    // other case, so that a log is not filled with redrawn lines.
    void position(int game, size_t done, size_t positions, size_t puzzles) {
        if (quiet_ || !terminal_) return;
        // At most ten redraws a second, but the last position of a game is drawn however soon it
        // comes, so that the line ends on the full count.
        if (done != positions && seconds_since(shown_) < 0.1) return;
        // The carriage return goes back over the old line; the trailing spaces cover what is left
        // of it when the new text is a little shorter.
        std::fprintf(stderr, "\rgame %d of %d  position %zu of %zu  puzzles %zu  %s   ", game, games_, done, positions,
                     puzzles, clock_text(seconds_since(started_)).c_str());
        std::fflush(stderr);
        // Remembers that the cursor stands on an unfinished line, which finish() must end before
        // anything else is printed.
        drawn_ = true;
        shown_ = std::chrono::steady_clock::now();
    }

    void game_done(int game, size_t positions, size_t puzzles) {
        if (quiet_ || terminal_) return;
        std::fprintf(stderr, "game %d of %d: %zu positions, puzzles %zu, %s\n", game, games_, positions, puzzles,
                     clock_text(seconds_since(started_)).c_str());
        std::fflush(stderr);
    }

    // A message on a line of its own, under the redrawn line.
    void say(const std::string& text) {
        finish();
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }

    // Ends the redrawn line if there is one. A second call prints nothing, so it can be called
    // before any message and again at the end.
    void finish() {
        if (drawn_) std::fprintf(stderr, "\n");
        drawn_ = false;
    }

    double elapsed() const { return seconds_since(started_); }

private:
    bool quiet_, terminal_, drawn_ = false;
    int games_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    // Declared after started_, from which it is initialised: members are set in the order of
    // declaration.
    std::chrono::steady_clock::time_point shown_ = started_;
};

// Whether the input is read once into memory: standard input, a FIFO or a
// device, which cannot be read twice; a file is read a game at a time.
bool read_whole(const PuzzlesCommand& command) {
    return is_standard_stream(command.input) || is_stream_output(command.input);
}

// The games of the input counted, for the progress.
bool count_games(const PuzzlesCommand& command, std::string& text, int& games, std::string& error) {
    // text is filled only for an input that is read whole. puzzles_main builds its own reader on
    // the same text, so that standard input or a FIFO is not read a second time.
    if (read_whole(command) && !read_text_file(command.input, text, error)) return false;
    PdnReader reader(text);
    if (!read_whole(command) && !reader.open(command.input, error)) return false;
    games = 0;
    for (PdnGameText game; reader.next(game);) ++games;
    // The loop ends both at the end of the input and on a reading error; only the reader's error
    // tells them apart.
    if (!reader.error().empty()) {
        error = "cannot read " + quoted_input(command.input) + ": " + reader.error();
        return false;
    }
    return true;
}

// Gives the whole file: the text that was there before, then every puzzle of this run. It is built
// anew for each save, since a save replaces the file rather than adding to it.
std::string collection_text(const PdnCollection& collection, const std::vector<GameRecord>& puzzles) {
    std::string text = collection.earlier;
    for (const GameRecord& record : puzzles) text += write_pdn(record, record.in_letters);
    return text;
}

// "12. 22-18 17-22" as a message gives a solution.
std::string solution_text(const GameRecord& record) {
    std::string text;
    // Starts from the puzzle's own first position, not the start of the source game.
    Position at = record.game.positions.front();
    for (const Move& move : record.game.moves) {
        // A move is written from the position before it, so the position moves on only afterwards.
        text.append(text.empty() ? "" : " ").append(record_move_text(at, move, record.in_letters));
        at = play_move(at, move);
    }
    return text;
}

// Goes through the input twice: once to count the games for the progress, once to search them.
// Options, output and input are checked first, so that a wrong name is told before a long search
// and not after it.
int puzzles_main(const Arguments& arguments) {
    PuzzlesCommand command;
    std::string error;
    if (!read_puzzles_options(arguments, command, error)) return usage_error(arguments, error);
    PdnCollection collection;
    if (!open_pdn_collection(command.out, collection, error)) return command_error(arguments, error, 2);
    std::string text;
    int games = 0;
    if (!count_games(command, text, games, error)) return command_error(arguments, error, 2);
    if (games == 0) return command_error(arguments, quoted_input(command.input) + ": no game in the PDN text", 2);
    PdnReader reader(text);
    if (!read_whole(command) && !reader.open(command.input, error)) return command_error(arguments, error, 2);

    // One flag shared by both searches, find_game_puzzles and the interrupt target: it is declared
    // before them because they hold its address.
    int stop = 0;
    PuzzleSearches searches;
    // --depth counts the move, as analyse --all-moves does.
    searches.depth = command.depth;
    searches.deeper = command.depth + PUZZLE_DEEPER;
    // The move itself is the first ply, so the search after it goes one less: depth 14 scans with
    // 13 and confirms with 17, which is 18 less the move. At depth 1 the search is kept at 1
    // instead of 0.
    searches.scan = builtin_search(std::max(1, command.depth - 1), 0, &stop);
    searches.confirm = builtin_search(std::max(1, command.depth - 1) + PUZZLE_DEEPER, 0, &stop);
    const std::string annotator = std::string(builtin::engine_name()) + ", depth " + std::to_string(searches.depth) +
                                  " and " + std::to_string(searches.deeper);
    // Only the file's name goes into the puzzles, without its folder.
    const std::string source_name =
        is_standard_stream(command.input) ? "standard input" : utf8_of(path_of(command.input).filename());
    const bool stream = is_stream_output(command.out);
    const int chosen = (games - command.shard) / command.shards + 1;

    std::vector<GameRecord> puzzles;
    ProgressDisplay display(command.quiet, chosen);
    bool failed = false, stopped = false;
    int done = 0;
    size_t positions = 0;
    install_interrupt_handler();
    {
        // The target lives for this block alone: it is gone before the results are reported and
        // saved for the last time.
        const InterruptTarget interrupt(&stop, STOP_MESSAGE);
        for (PdnGameText game_text; !stopped && reader.next(game_text);) {
            // Games are numbered from 1: with shard 2/4, game 6 is taken because 5 % 4 is 1, as
            // are games 2 and 10.
            if ((game_text.number - 1) % command.shards != command.shard - 1) continue;
            ++done;
            const PdnGame game = read_pdn_game_text(game_text, 0);
            // An unreadable game does not end the run, but it makes the exit status 1; a warning
            // below leaves the status alone.
            if (!game.readable) {
                display.say("tavrin puzzles: skipped " + game.error);
                failed = true;
                continue;
            }
            if (!game.warning.empty()) display.say("tavrin puzzles: " + game.warning);
            std::vector<GamePuzzle> found;
            // The puzzles of the earlier games: added to those found so far for the progress, and
            // compared below to see whether this game gave any.
            const size_t before = puzzles.size();
            // Keeps the last position reported, so that a game stopped halfway adds only the
            // positions it came to.
            size_t looked_at = 0;
            const PuzzleSearchOutcome outcome = find_game_puzzles(
                game.record.game, searches, &stop,
                [&](size_t at, size_t count, const std::vector<GamePuzzle>& so_far) {
                    looked_at = at;
                    display.position(done, at, count, before + so_far.size());
                },
                found, error);
            // Taken whatever the outcome: what a stopped or failed game had already found is kept.
            for (const GamePuzzle& puzzle : found) {
                puzzles.push_back(puzzle_record(puzzle, game.record, game.number, source_name, annotator));
                if (!command.quiet)
                    display.say("puzzle " + std::to_string(puzzles.size()) + ": game " + std::to_string(game.number) +
                                ", " + move_number_text(game.record, puzzle.ply) + " " +
                                side_name(puzzle.puzzle.position.side) + " to move: " + solution_text(puzzles.back()));
            }
            positions += looked_at;
            // The loop's condition tests this before asking for another game, so nothing more is
            // read after a stop.
            if (outcome == PuzzleSearchOutcome::stopped) stopped = true;
            else display.game_done(done, looked_at, puzzles.size());
            // The failure of one game is told and remembered for the exit status; the next game is
            // still searched.
            if (outcome == PuzzleSearchOutcome::failed) {
                display.say("tavrin puzzles: game " + std::to_string(game.number) + ": " + error);
                failed = true;
            }
            // Saved as they come, so that an interrupted run keeps them; a
            // stream takes them once, at the end.
            if (!stream && puzzles.size() > before &&
                !replace_text_file(collection.path, collection_text(collection, puzzles), error)) {
                display.finish();
                return command_error(arguments, error, 2);
            }
        }
    }
    display.finish();
    // An error partway ends the loop as the end of the input would. The puzzles found before it
    // are still saved below.
    if (!reader.error().empty()) {
        std::fprintf(stderr, "tavrin puzzles: cannot read %s: %s\n", quoted_input(command.input).c_str(),
                     reader.error().c_str());
        failed = true;
    }
    // The only write for a stream. A file is written here even when no game gave a puzzle, with
    // the text it had before.
    if (!replace_text_file(collection.path, collection_text(collection, puzzles), error))
        return command_error(arguments, error, 2);
    if (stopped) std::fprintf(stderr, "tavrin puzzles: stopped in game %d of %d\n", done, chosen);
    // done counts the game under way, so a stop in the third game reads "2 games and a part".
    const int whole = stopped ? done - 1 : done;
    if (!command.quiet)
        std::fprintf(stderr, "%zu puzzle%s from %d game%s%s (%zu positions) in %.1f s%s%s\n", puzzles.size(),
                     puzzles.size() == 1 ? "" : "s", whole, whole == 1 ? "" : "s", stopped ? " and a part" : "",
                     positions, display.elapsed(), is_standard_stream(command.out) ? "" : "; written to ",
                     is_standard_stream(command.out) ? "" : command.out.c_str());
    // A stop outranks failed games: the status is 130 even when some were skipped.
    if (stopped) return 130;
    return failed ? 1 : 0;
}

static_assert(DEFAULT_PUZZLE_DEPTH == 14, "the help of --depth gives the default");
static_assert(PUZZLE_DEEPER == 4, "the help of --depth gives the confirming depth");
// A null second field marks an option without a value, read with flag().
constexpr OptionEntry OPTIONS[] = {
    {"--out", "FILE",
     "add the puzzles to FILE, after the games already in it (written through a temporary "
     "file after each game that gives one; never the input), instead of standard output ('-')"},
    {"--depth", "D",
     "score every move to depth D counting the move, 1 to 45 (default 14); the best two "
     "moves are searched again 4 plies deeper"},
    {"--shard", "K/N", "look only at shard K of N: every N-th game, from game K"},
    {"--quiet", nullptr, "no progress and no word of each puzzle on standard error, only of what fails"},
};

}  // namespace

// The margins and the 9 plies are plain text here, with no static_assert to tie them to the search
// as the depths in OPTIONS have: a change there needs one here.
constexpr const char DETAILS[] =
    "Every position of every game's main line is looked at: each legal move is\n"
    "searched, and the position is a puzzle when the best move wins at least 1.5\n"
    "men (or the game), no other move comes within 0.7 men of it, and the next\n"
    "best move wins no more than 1.5 men (the side must not stand won without the\n"
    "move); a forced move is no puzzle. The best two moves are searched again 4\n"
    "plies deeper to confirm it. Each puzzle is a game of its own: the source's\n"
    "Event, Site, Date, Round, White and Black tags, SetUp 1 and the FEN, a Source\n"
    "tag naming the file, game and move, and as its moves the winning move and the\n"
    "engine's line, to the solver's last capture or crowning within 9 plies.\n"
    "Progress and each puzzle found go to standard error. Ctrl-C keeps the puzzles\n"
    "found so far; a second Ctrl-C quits. Exit status 0 when every game was looked\n"
    "at, 1 when one was skipped or failed, 2 when the file cannot be read or the\n"
    "output written, 130 when stopped.\n\n"
    "examples:\n"
    "  tavrin puzzles my-games.pdn --out puzzles.pdn\n"
    "  tavrin puzzles my-games.pdn --depth 16 --shard 2/4 --out puzzles-2.pdn";

const CommandEntry puzzles_command = {.name = "puzzles",
                                      .summary = "find the winning shots in a PDN file's games, written as puzzles",
                                      .operands = "FILE.pdn",
                                      .min_operands = 1,
                                      .max_operands = 1,
                                      .options = OPTIONS,
                                      .details = DETAILS,
                                      .run = puzzles_main};

}  // namespace tavrin::cli
