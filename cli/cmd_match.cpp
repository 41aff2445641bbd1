// tavrin match: two engines play each opening twice with the colours swapped;
// tavrin match-stats: the statistics of such matches from their PDN files.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "host/echo.h"
#include "host/engine_calls.h"
#include "host/game_process.h"
#include "host/match.h"
#include "host/match_stats.h"
#include "host/text_file.h"
#include "host/move_stop.h"
#include "host/text_file.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The options by which a Windows game process is told its game and its
// output file.
constexpr const char* GAME_PROCESS_OPTION = "--game-process";
constexpr const char* GAME_OUTPUT_OPTION = "--game-output";

// An engine of the match as the command line names it, with its level.
struct EngineChoice {
    std::string path = "builtin";  // 'builtin', 'random' or a library's path
    int level = FULL_LEVEL;
    // Tells a typed --level 8 from the default of the same value: only a typed level is refused
    // for an engine other than the built-in one, and only a typed level appears in the player's
    // name.
    bool level_given = false;
};

// Everything the command line says about a match, filled by read_match_options for both a whole
// match and a single game process. Once read_engines has succeeded, engines holds exactly two
// entries, so the [0] and [1] used later are in range.
struct MatchCommand {
    std::vector<EngineChoice> engines;
    // Empty means the built-in openings; match_openings decides by this.
    std::string openings_path;
    bool algebraic = false;
    // 0 means no hash size was asked for, and prepare_player then leaves the engine's hash alone.
    int hash_mb = 0;
    MatchOptions options;
    // --adjudicate: the database's pieces, 0 when there is none.
    bool adjudicate = false;
    int database_pieces = 0;
    std::string no_database;  // why not, when there is none
};

// Compared with the whole --engine text before any library is loaded, so "random" is never opened
// as a file, while "./random" goes to load_engine as a path.
constexpr const char* RANDOM_PLAYER = "random";

// The engines in the order given; each --level sets the engine named just
// before it, or the first engine when it comes before any.
bool read_engines(const Arguments& arguments, std::vector<EngineChoice>& engines, std::string& error) {
    // The count is checked before the loop because each --engine there takes the next index of a
    // vector of two; a third would write past its end.
    const size_t given = arguments.values("--engine").size();
    if (given > 2) {
        error = "a match has two engines: --engine is given " + std::to_string(given) + " times";
        return false;
    }
    // Both sides start as the built-in engine at full level, so with one --engine a.so the match
    // is a.so against builtin, and with none it is builtin against itself.
    engines.assign(2, EngineChoice{});
    int current = 0;
    int named = 0;
    for (const auto& [option, text] : arguments.options) {
        if (option == "--engine") {
            // In "--engine a.so --engine builtin --level 4" the first --engine sets current to 0
            // and the second to 1, so the level lands on entry 1. A --level before any --engine
            // finds current still 0, and the first --engine then fills that same entry without
            // clearing its level.
            current = named++;
            engines[current].path = text;
        } else if (option == "--level") {
            EngineChoice& engine = engines[current];
            if (engine.level_given) {
                error = "--level is given twice for engine " + std::to_string(current + 1) +
                        ": give it once after each --engine";
                return false;
            }
            // read_count looks an option up by name, and the command line may hold two --level
            // options. A set of arguments with just this one makes it check this occurrence and no
            // other.
            Arguments one;
            one.options = {{option, text}};
            if (!read_count(one, "--level", MIN_LEVEL, FULL_LEVEL, engine.level, error)) return false;
            engine.level_given = true;
        }
    }
    // This waits until the options are all read because a level can come before its engine: in
    // "--level 3 --engine a.so" entry 0 is still builtin when the level is stored and becomes a.so
    // only afterwards.
    for (const EngineChoice& engine : engines)
        if (engine.level_given && engine.path != "builtin") {
            error = "--level is for the built-in engine: '" + engine.path + "' has none";
            return false;
        }
    return true;
}

// --adjudicate with the database of --egdb or the default folder; without
// one the games are played out.
bool read_adjudication(const Arguments& arguments, MatchCommand& command, std::string& error) {
    // Fails for a wrong use of the options or a database that read_database reports as an error.
    // Having no database is no failure: the function returns true with database_pieces left at 0,
    // which match_main tests to print its warning.
    command.adjudicate = arguments.flag("--adjudicate");
    if (!command.adjudicate) {
        if (arguments.value("--egdb") == nullptr) return true;
        error = "--egdb is the database of --adjudicate: give both";
        return false;
    }
    std::unique_ptr<egdb::Database> database;
    if (!read_database(arguments, database, error)) return false;
    if (database == nullptr) {
        std::string why;
        // A null database came without a reason, so the default folder is opened once more just to
        // obtain the text for the warning, unless --no-egdb is the reason itself.
        command.no_database = arguments.flag("--no-egdb") ? "--no-egdb" : egdb::open_database("", why) ? "" : why;
        return true;
    }
    // Only the folder name and the piece count outlive this function; the Database object is
    // destroyed on return. Whoever adjudicates has to open the folder again.
    command.options.adjudicate_folder = database->folder();
    command.database_pieces = database->pieces();
    return true;
}

// Reads every option that a match and its game processes share, and stops at the first bad one
// with its message in error. The chain of reads relies on || stopping early, so a later read
// cannot overwrite that message.
bool read_match_options(const Arguments& arguments, MatchCommand& command, std::string& error) {
    if (!read_engines(arguments, command.engines, error)) return false;
    command.algebraic = arguments.flag("--algebraic");
    if (const char* path = arguments.value("--openings")) command.openings_path = path;
    MatchOptions& options = command.options;
    // The same two constants name the entries in OPTIONS and are looked up by run_game_process, so
    // the side that starts a game process and the side that parses its command line agree on the
    // spelling.
    options.worker.task_option = GAME_PROCESS_OPTION;
    options.worker.output_option = GAME_OUTPUT_OPTION;
    // -1 lies below the 0 that --max-time accepts, so after the reads a negative value can only
    // mean that the option was not given, and a typed 0 is kept.
    options.max_seconds = -1;
    // Read as 64 bits because the upper limit, 4294967295, does not fit a 32-bit int.
    int64_t seed = 1;
    if (!read_count(arguments, "--games", 1, 1000000, options.games, error) ||
        !read_seconds(arguments, "--time", 0, 1e6, options.seconds, error) ||
        !read_seconds(arguments, "--max-time", 0, 1e6, options.max_seconds, error) ||
        !read_count(arguments, "--max-moves", 0, 100000, options.move_cap, error) ||
        !read_count(arguments, "--concurrency", 1, 64, options.concurrency, error) ||
        !read_hash(arguments, command.hash_mb, error) || !read_shard(arguments, options.shard, options.shards, error) ||
        !read_count(arguments, "--seed", int64_t{0}, int64_t{UINT32_MAX}, seed, error))
        return false;
    options.seed = static_cast<uint64_t>(seed);
    // Has to follow the reads, since the default is worked out from the --time value.
    if (options.max_seconds < 0) options.max_seconds = default_max_seconds(options.seconds);
    return read_adjudication(arguments, command, error);
}

// Turns a choice into a player that can move. The random mover returns before load_engine, so it
// has no library, and --hash does not touch it. For an engine the name carries the path and a
// typed level, for example "X (builtin, level 3)" for an engine called X.
bool prepare_player(const EngineChoice& choice, int hash_mb, MatchPlayer& player, std::string& error) {
    if (choice.path == RANDOM_PLAYER) {
        player.random = true;
        player.name = "Random mover";
        return true;
    }
    if (!load_engine(choice.path.c_str(), player.engine, error)) return false;
    if (hash_mb > 0 && !set_engine_hash(player.engine, hash_mb, error)) return false;
    player.level = choice.level;
    player.name = engine_name(player.engine, "engine") + " (" + choice.path +
                  (choice.level_given ? ", level " + std::to_string(choice.level) : std::string()) + ")";
    return true;
}

// Two engines of one name (an engine against itself, or two levels of
// one) are told apart in the report and the records as A and B, the first
// and the second engine.
void tell_apart(MatchPlayer players[2]) {
    // Names that already differ stay as they are, for instance "X (builtin, level 3)" and "X
    // (builtin, level 4)". Both match_main and run_game_process call this after preparing the two
    // players, so the names agree between the match and its game processes.
    if (players[0].name != players[1].name) return;
    for (int player = 0; player < 2; ++player) {
        std::string& name = players[player].name;
        const std::string letter = player == 0 ? "A" : "B";
        // The letter goes inside a closing parenthesis when there is one: "X (builtin)" becomes "X
        // (builtin, A)", and "Random mover" becomes "Random mover (A)".
        if (!name.empty() && name.back() == ')') name.insert(name.size() - 1, ", " + letter);
        else name += " (" + letter + ")";
    }
}

// Fills openings from the built-in list or the --openings file. On failure error is set and the
// callers end the command with status 2. A failed read and a failed parse share the one exit at
// the end, which puts the option's name before the message.
bool match_openings(MatchCommand& command, std::vector<Opening>& openings, std::string& error) {
    if (command.openings_path.empty()) {
        openings = builtin_openings();
        if (openings.empty()) error = "the built-in openings are empty: the engine generates no moves";
        return !openings.empty();
    }
    std::string text;
    if (read_text_file(command.openings_path, text, error) && read_openings(text, openings, error)) {
#if defined(_WIN32)
        // The game processes read the openings again; from standard input, the same text.
        if (is_standard_stream(command.openings_path)) command.options.worker.standard_input = text;
#endif
        return true;
    }
    error = "--openings: " + error;
    return false;
}

constexpr const char* MATCH_STOPPED_MESSAGE =
    "\n[stop] match stopped: the report of the games finished follows; Ctrl-C again quits\n";

// The round of the first game of the schedule that did not finish.
int stopped_round(const MatchResult& result, const MatchOptions& options, const std::vector<Opening>& openings) {
    // Builds the schedule again from the same openings and options and looks for the first round
    // without a played game. Games running side by side can finish out of order: with rounds 1, 2
    // and 4 played, the answer is 3. If every round was played it gives the last one, and 0 for an
    // empty schedule.
    const std::vector<ScheduledGame> schedule = schedule_games(openings, options);
    for (const ScheduledGame& game : schedule) {
        bool finished = false;
        for (const PlayedGame& played : result.played) finished = finished || played.round == game.round;
        if (!finished) return game.round;
    }
    return schedule.empty() ? 0 : schedule.back().round;
}

void print_move_times(const MatchResult& result, const MatchPlayer players[2]) {
    std::printf("Move times (longest, median):\n");
    for (int player = 0; player < 2; ++player) {
        const MoveTimes times = summarize_move_times(result.move_seconds[player]);
        std::printf("  %s: %.2f s, %.2f s over %zu moves\n", players[player].name.c_str(), times.longest, times.median,
                    times.moves);
    }
}

// One game of a Windows match, in a new start of this program (game_process.h).
int run_game_process(const Arguments& arguments, MatchCommand& command) {
    // Prepares players and openings with the same functions as match_main, so that, given the same
    // arguments, a round number stands for the same game in both processes. It prints no report;
    // the game's outcome goes to output_path.
    MatchPlayer players[2];
    std::vector<Opening> openings;
    std::string error;
    int round = 0;
    const char* output_path = arguments.value(GAME_OUTPUT_OPTION);
    if (output_path == nullptr || !read_count(arguments, GAME_PROCESS_OPTION, 1, 1000000, round, error))
        return usage_error(arguments, std::string(GAME_PROCESS_OPTION) + " needs " + GAME_OUTPUT_OPTION);
    if (!prepare_player(command.engines[0], command.hash_mb, players[0], error) ||
        !prepare_player(command.engines[1], command.hash_mb, players[1], error) ||
        !match_openings(command, openings, error))
        return command_error(arguments, error, 2);
    tell_apart(players);
    return play_game_process(players, openings, command.options, round, output_path);
}

// Runs in a fixed order: options, PDN file, engines, openings, games, report. Whatever can fail
// through bad input is tried before the first game. Exit status is 2 for a failed preparation, 130
// for a stopped match, 1 when a game gave no result or saving failed, and 0 otherwise.
int match_main(const Arguments& arguments) {
    MatchCommand command;
    MatchPlayer players[2];
    std::vector<Opening> openings;
    std::string error;
    if (!read_match_options(arguments, command, error)) return usage_error(arguments, error);
    // Must come before --pdn is opened: a game process returns its game through its own output
    // file and leaves the collection to the match that started it.
    if (arguments.value(GAME_PROCESS_OPTION) != nullptr) return run_game_process(arguments, command);
    PdnCollection pdn;
    const char* pdn_path = arguments.value("--pdn");
    if (pdn_path != nullptr && !open_pdn_collection(pdn_path, pdn, error))
        return command_error(arguments, "--pdn: " + error, 2);
    // A stream takes the games once, when the match is over.
    const bool streamed = pdn_path != nullptr && is_stream_output(pdn_path);
    if (!prepare_player(command.engines[0], command.hash_mb, players[0], error) ||
        !prepare_player(command.engines[1], command.hash_mb, players[1], error))
        return command_error(arguments, error, 2);
    tell_apart(players);
    if (!match_openings(command, openings, error)) return command_error(arguments, error, 2);
    const MatchOptions& options = command.options;
    // Without --games each opening counts twice, once for each colouring: 10 openings make 20
    // games. The number is that of the whole match, even when a shard plays only part of it.
    const int games = options.games > 0 ? options.games : 2 * static_cast<int>(openings.size());
    std::printf("%s vs %s: %d games, %zu openings, %g s a move (at most %g s)", players[0].name.c_str(),
                players[1].name.c_str(), games, openings.size(), options.seconds, options.max_seconds);
    if (options.shards > 1) std::printf(", shard %d of %d", options.shard, options.shards);
    if (command.database_pieces > 0)
        std::printf(", adjudicated by the endgame database of %d pieces", command.database_pieces);
    std::printf("\n");
    // Goes to standard error so that the report on standard output stays free of it. The match
    // still runs, with the games played out.
    if (command.adjudicate && command.database_pieces == 0)
        std::fprintf(stderr, "tavrin match: --adjudicate: no endgame database (%s): the games are played out\n",
                     command.no_database.c_str());

    // Falls to false at the first failed save and stays there: later calls of save do nothing, so
    // the message appears once, the games go on, and the exit status becomes 1.
    bool saved = true;
    // Receives the result so far and passes on its whole list of games, not just the newest one.
    const auto save = [&](const MatchResult& sofar) {
        if (pdn_path != nullptr && saved && !save_pdn_collection(pdn, sofar.games, command.algebraic, error)) {
            std::fprintf(stderr, "\ntavrin match: %s\n", error.c_str());
            saved = false;
        }
    };
    // Static, so the address given to the interrupt code stays valid for the life of the program.
    // A static keeps its value between calls, hence the separate reset to 0.
    static int stop;
    stop = 0;
    // options is a reference to command.options, so run_match sees this pointer although it is set
    // after the reference was made.
    command.options.stop = &stop;
    MatchResult result;
    install_interrupt_handler();
    {
        // The braces limit the target to the games themselves: it is destroyed before the final
        // save and the report.
        const InterruptTarget interrupt(&stop, MATCH_STOPPED_MESSAGE);
        result = run_match(players, openings, options, stdout, [&](const MatchResult& sofar) {
            if (!streamed) save(sofar);
        });
    }
    // The callback skipped the streamed case, so this is the single write for a FIFO, a device or
    // standard output, also after a stop.
    if (streamed) save(result);
    if (result.stopped)
        std::printf("\nstopped in game %d: %zu of %d games finished, which the report counts\n",
                    stopped_round(result, options, openings), result.games.size(), result.scheduled);
    std::printf("\n%s", describe_match(tally_games(result.played), players[0].name, players[1].name).c_str());
    std::printf("%s", describe_endings(count_endings(result.games)).c_str());
    if (command.database_pieces > 0)
        std::printf("Adjudicated by the endgame database: %d\n", count_adjudicated(result.games));
    print_move_times(result, players);
    if (result.failed > 0) std::printf("%d games gave no result\n", result.failed);
    if (pdn_path != nullptr && saved && result.stopped && result.games.empty())
        std::printf("No game finished: nothing written to %s\n",
                    is_standard_stream(pdn_path) ? "standard output" : pdn_path);
    else if (pdn_path != nullptr && saved)
        std::printf("Games written to %s%s\n", is_standard_stream(pdn_path) ? "standard output" : pdn_path,
                    result.stopped ? " (the games finished)" : "");
    // 130 is the shell's usual status for a program ended by Ctrl-C, 128 plus signal 2. It is
    // tested first, so a stopped match returns it even if games failed or a save did not work.
    if (result.stopped) return 130;
    return result.failed > 0 || !saved ? 1 : 0;
}

// Gathers the games of all the files into one list before any counting, so shards are reported as
// one match. One unreadable game or one file without games ends the command with status 2 and
// prints no statistics.
int match_stats_main(const Arguments& arguments) {
    std::vector<GameRecord> records;
    std::string error;
    for (const std::string& path : arguments.operands) {
        PdnReader reader;
        if (!reader.open(path, error)) return command_error(arguments, error, 2);
        // Counted for each file anew, so an empty file is noticed even when the others hold games.
        size_t read = 0;
        for (PdnGameText text; reader.next(text); ++read) {
            PdnGame game = read_pdn_game_text(text, 0);
            if (!game.readable) return command_error(arguments, quoted_input(path) + ": " + game.error, 2);
            records.push_back(std::move(game.record));
        }
        // The loop ends the same way at the end of the text and on a read error. Asking for the
        // error first keeps a failed read from being reported as a file with no game.
        if (!reader.error().empty())
            return command_error(arguments, "cannot read " + quoted_input(path) + ": " + reader.error(), 2);
        if (read == 0) return command_error(arguments, quoted_input(path) + ": no game in the PDN text", 2);
    }
    std::vector<PlayedGame> games;
    std::string first, second;
    if (!games_of_records(records, games, first, second, error)) return command_error(arguments, error, 2);
    std::printf("%s", describe_match(tally_games(games), first, second).c_str());
    std::printf("%s", describe_endings(count_endings(records)).c_str());
    // The records do not say whether a database was in use, so the line appears only when a game
    // was adjudicated; match itself prints it, even with 0, whenever it had a database.
    if (const int adjudicated = count_adjudicated(records); adjudicated > 0)
        std::printf("Adjudicated by the endgame database: %d\n", adjudicated);
    return 0;
}

// Of the entries written out here, only --engine and --level set the fourth field; they are the
// two options read_engines accepts more than once. The limits in these texts repeat the numbers
// passed to read_count and must be changed together with them.
constexpr OptionEntry OPTIONS[] = {
    {"--engine", "PATH",
     "an engine: 'builtin', the path of an engine library, or 'random' for random "
     "legal moves; give it twice, once for each side of the match (default builtin for either)",
     true},
    {"--level", "N",
     "the strength of the built-in engine named just before (the first engine when "
     "none is), 1 to 8; 8, the default, is the full engine",
     true},
    {"--seed", "N",
     "the random draws of the levels below 8 and of 'random', 0 to 4294967295 "
     "(default 1): the same seed plays the same moves at the same depths"},
    {"--games", "N", "games to play, 1 to 1000000 (default: each opening twice)"},
    {"--time", "S", "seconds a move, 0 to 1000000 (default 0.1)"},
    MAX_TIME_OPTION,
    {"--openings", "FILE",
     "start positions, one FEN a line, '-' for standard input (default: the built-in "
     "three-move openings)"},
    HASH_OPTION,
    {"--concurrency", "N", "games played at the same time, each in its own process, 1 to 64 (default 1)"},
    {"--shard", "K/N",
     "play only shard K of N: every N-th pair of games, both colours kept together, "
     "with the round numbers of the whole match (default 1/1)"},
    {"--pdn", "FILE",
     "add the games to this PDN file as they end; the games already in it are kept; "
     "a FIFO, a device or '-' (standard output) takes them all at the end"},
    ALGEBRAIC_OPTION,
    MAX_MOVES_OPTION,
    {"--adjudicate", nullptr,
     "end a game that reaches a position of the endgame database with its result (a "
     "win that a tournament draw rule could draw is played on); without a database the "
     "games are played out"},
    EGDB_OPTION,
    NO_EGDB_OPTION,
    // On Windows the match starts tavrin again with these for each game: play
    // only the game of that round, and where its moves and record go.
    {GAME_PROCESS_OPTION, "ROUND", "the game of that round, for the match that started it", false, true},
    {GAME_OUTPUT_OPTION, "FILE", "where that game's moves and record go", false, true},
};

}  // namespace

constexpr const char MATCH_DETAILS[] =
    "Each opening is played twice with the colours swapped. The report counts the\n"
    "pairs (LL LD DD+WL WD WW from the first engine's view), gives the Elo\n"
    "difference from the pairs with its 95% interval, the draw ratio, the\n"
    "likelihood of superiority, how many games each rule ended (among them the\n"
    "tournament draws of the endings and of a lone king in 15 or 5 moves), and\n"
    "each engine's longest and median move time. With --adjudicate, a game whose\n"
    "position the endgame database holds ends there with the database's result\n"
    "(a comment names it, the Termination tag says so), and the report counts them.\n\n"
    "examples:\n"
    "  tavrin match --engine build/libtavrin.so --games 20 --time 0.1\n"
    "  tavrin match --engine builtin --level 3 --engine builtin --level 4\n"
    "  tavrin match --engine a.so --engine b.so --shard 3/8 --pdn shard3.pdn";

// Defined outside the unnamed namespace so that other files can refer to it; a const object at
// namespace scope also needs an extern declaration seen beforehand for that.
const CommandEntry match_command = {.name = "match",
                                    .summary = "play a match between two engines",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = MATCH_DETAILS,
                                    .run = match_main};

constexpr const char MATCH_STATS_DETAILS[] =
    "Reads the games that tavrin match wrote (with --pdn), from one run or from\n"
    "the shards of one match ('-' for standard input), and reports them as match\n"
    "does.\n\n"
    "examples:\n"
    "  tavrin match-stats games.pdn\n"
    "  tavrin match-stats shard*.pdn";

const CommandEntry match_stats_command = {.name = "match-stats",
                                          .summary = "the statistics of a match from the PDN files of its shards",
                                          .operands = "FILE.pdn...",
                                          .min_operands = 1,
                                          .max_operands = -1,
                                          .options = {},
                                          .details = MATCH_STATS_DETAILS,
                                          .run = match_stats_main};

}  // namespace tavrin::cli
