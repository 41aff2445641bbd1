// tavrin play: a game on the terminal between people and engines.
#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cctype>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "cli/board_view.h"
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/search_summary.h"
#include "host/echo.h"
#include "host/engine_calls.h"
#include "host/engine_library.h"
#include "host/game.h"
#include "host/game_clock.h"
#include "host/levels.h"
#include "host/move_stop.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/play_table.h"
#include "host/status_line.h"
#include "host/status_watch.h"
#include "host/text_file.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The command-line settings of one game, filled by read_play_options. A field whose option is
// absent keeps the default given here, because the readers write only what was asked for.
struct PlayOptions {
    Players players;  // White a person, Black the engine
    TimeControl clock;
    std::string engine_path = "builtin";
    bool algebraic = false;
    int move_cap = DEFAULT_MOVE_CAP;
    int hash_mb = 0;     // the engine's own default
    int64_t seed = -1;   // the levels' random draws; -1 from the clock
    bool quiet = false;  // no engine status lines; an engine move is one line
};

// The game at the terminal: the table of play and what the prompt adds.
struct Terminal {
    // Holds the game, the players and the clocks. The functions below ask it what to do next and
    // report back to it, rather than changing the game themselves.
    PlayTable table;
    PlayOptions options;
    // Loaded once in play_main before the first position is shown. It serves the searches in think
    // and is also passed to enter_move when a typed move is read.
    EngineLibrary engine;
    std::string engine_name;
    bool from_black = false;  // the board drawn from Black's side
    // True once --pdn has been opened. Until then save_record returns at once, so callers need not
    // test for it.
    bool saving = false;
    bool saved = false;  // a game has been written to the PDN file
    // Whether the PDN file was there before this run. It decides what happens when every move is
    // taken back: a file that this run made is removed, an earlier one is written again without
    // this game.
    bool pdn_existed = false;
    bool pdn_streamed = false;  // a FIFO, a device or standard output: written once, at the end
    PdnCollection pdn;
    // Set when a search for a move fails, and never cleared; it turns the exit code into 1. A
    // failed hint or draw search does not set it.
    bool engine_failed = false;
    uint64_t seed = 0;  // the game's, from which each level move draws
};

// The words here are matched by the chain of tests in person_turn, so a command added or renamed
// there needs its line here as well. The prompt also takes "?" for help and "exit" for quit.
constexpr const char* PROMPT_HELP =
    "  a move     c3-d4, a capture c3:e5 (with its landing squares c3:e5:g7 when\n"
    "             several captures share the two ends), or numbers: 22-18, 22x15\n"
    "  moves      list the legal moves\n"
    "  hint       ask the engine for a move here, without playing it\n"
    "  undo       take back the last move (against an engine: its reply and yours)\n"
    "  redo       play again a move taken back\n"
    "  go         let the engine play this side from here on\n"
    "  draw       offer the engine a draw\n"
    "  resign     give up the game\n"
    "  clock      show the time each side has left\n"
    "  flip       turn the board round\n"
    "  board      draw the board again\n"
    "  quit       end the game (Ctrl-C asks first)\n"
    "  While an engine thinks, Ctrl-C makes it move now; a second Ctrl-C quits.\n";

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only differences between two readings mean anything, and each time handed to the table must
// come from here.
double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "4:05", or "0:09.5" under ten seconds, when a tenth counts.
std::string clock_text(double seconds) {
    // The fraction is cut off, not rounded, from ten seconds up: 245.9 gives whole = 245, that is
    // 245 / 60 = 4 and 245 % 60 = 5, shown as "4:05". Below ten the width of 4 pads 9.5 to "09.5".
    char text[32];
    const long whole = static_cast<long>(seconds);
    if (seconds < 10) std::snprintf(text, sizeof text, "0:%04.1f", seconds);
    else std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void show_clock(const Terminal& terminal) {
    const GameClock& clock = terminal.table.clock();
    if (!clock.control.on()) return;
    // Read once, so that both sides' times belong to the same instant.
    const double now = seconds_now();
    std::printf("  clock: White %s, Black %s\n", clock_text(time_left(clock, WHITE, now)).c_str(),
                clock_text(time_left(clock, BLACK, now)).c_str());
}

void show_position(const Terminal& terminal) {
    const Game& game = terminal.table.game();
    const Position& now = current_position(game);
    // The cells of the last move are passed to the board drawing; before the first move there is
    // none and both are 0.
    const int from = game.moves.empty() ? 0 : move_from_cell(game.moves.back());
    const int to = game.moves.empty() ? 0 : move_to_cell(game.moves.back());
    print_board(stdout, now, from, to, terminal.from_black);
    std::printf("  FEN: %s\n", to_fen(now).c_str());
    show_clock(terminal);
    std::printf("\n");
    std::fflush(stdout);
}

// "12. c3-d4 (22-18)", with `after` on the same line.
void announce_move(const Game& game, bool blank_line = true, const std::string& after = "") {
    // The position the last move was played from. The game must hold at least one move, so that
    // there are two positions and the index does not wrap below zero.
    const Position& before = game.positions[game.positions.size() - 2];
    // Plies before this move, with one added when Black began, so that Black's first move counts
    // as the second half of move 1. After 23 plies from a White start this is 22, and 22 / 2 + 1
    // gives "12."; the first move of a Black start gives 1 / 2 + 1 = 1, printed "1...".
    const size_t plies = game.moves.size() - 1 + (game.positions.front().side == BLACK ? 1 : 0);
    std::printf("%s%zu%s %s%s\n", blank_line ? "\n" : "", plies / 2 + 1, before.side == WHITE ? "." : "...",
                describe_move(game.moves.back()).c_str(), after.c_str());
}

// Standard output sent to the null device while it lives, so that what the
// engine writes there (a status line each iteration) is dropped.
class SilencedOutput {
public:
    // Works on the file descriptor, not on the stdout stream, so it also catches output that does
    // not pass through this program's stdio buffer. With silence false nothing is touched and the
    // destructor does nothing.
    explicit SilencedOutput(bool silence) {
        if (!silence) return;
        // Text already buffered must go out before the switch, or it would end up in the null
        // device with the engine's.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
#if defined(_WIN32)
        const int null_fd = open("NUL", O_WRONLY);
#else
        const int null_fd = open("/dev/null", O_WRONLY);
#endif
        // Output is redirected only when both the copy of the old descriptor and the null device
        // are at hand; otherwise it stays where it was, and the engine's lines are simply seen.
        if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
        // dup2 has given standard output its own hold on the null device, so this descriptor can
        // go; keeping it would leak one for each search.
        if (null_fd >= 0) close(null_fd);
    }
    ~SilencedOutput() {
        if (saved_ < 0) return;
        // Flushed while the null device is still in place, so that what remains in the buffer is
        // dropped instead of appearing on the terminal after the switch back.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    SilencedOutput(const SilencedOutput&) = delete;
    SilencedOutput& operator=(const SilencedOutput&) = delete;

private:
    // The duplicate of the real standard output, owned by this object; -1 means there is nothing
    // to restore.
    int saved_ = -1;
};

// Writes the game into the PDN file; a game without a move is not kept (and
// one written before all its moves were taken back is taken out again,
// leaving the file as it was). A stream takes the game once, at its end.
void save_record(Terminal& terminal, bool at_end = false) {
    // Callers save after each change to the game. For a stream those calls are ignored, and only
    // the last one from play_main, with at_end set, writes.
    if (!terminal.saving || (terminal.pdn_streamed && !at_end)) return;
    std::vector<GameRecord> games;
    std::string error;
    // With moves there is one record to write. Without moves there are three cases: nothing was
    // ever written, so nothing is done; the file is this run's own, so it is removed; or the file
    // was there before, so the empty list goes on to the save below and only the earlier games are
    // written.
    if (!terminal.table.game().moves.empty()) {
        games.push_back(terminal.table.record(terminal.engine_name));
    } else if (!terminal.saved) {
        return;
    } else if (!terminal.pdn_existed) {
        std::error_code code;
        // The overload with an error code is used so that a failed removal does not throw and end
        // the game.
        std::filesystem::remove(path_of(terminal.pdn.path), code);
        terminal.saved = false;
        return;
    }
    // On failure the message goes to standard error and play goes on. The saved flag then keeps
    // its old value, since an earlier write may still stand; after a save with no games it becomes
    // false.
    if (save_pdn_collection(terminal.pdn, games, terminal.options.algebraic, error)) terminal.saved = !games.empty();
    else std::fprintf(stderr, "tavrin play: %s\n", error.c_str());
}

std::string pdn_name(const Terminal& terminal) {
    return is_standard_stream(terminal.pdn.path) ? "standard output" : terminal.pdn.path;
}

// Runs the search the table ordered; Ctrl-C makes the engine move now. The
// status lines it writes meanwhile go to the table.
SearchOutcome think(Terminal& terminal, const SearchOrder& order) {
    // The one flag by which a search is cut short. The time guard, the Ctrl-C target and the
    // search itself all hold its address, so it has to outlive the inner scopes below.
    int stop = 0;
    EngineStatus status{};
    SearchOutcome outcome;
    terminal.table.search_started();
    // Only a move is played at a reduced level. Hints and draw offers fall through to the full
    // engine whatever the level.
    if (order.kind == SearchKind::move && order.level < FULL_LEVEL) {
        // A level's move: the level chooser within the move's time, which
        // Ctrl-C cuts short as it does the engine's search.
        LevelRequest request;
        request.level = order.level;
        request.seconds = order.seconds;
        // The number of moves played goes into the seed along with the game's own seed, so the
        // draw is tied to the point in the game and not to how many searches ran before it.
        request.seed = move_seed(terminal.seed, 1, terminal.table.game().moves.size());
        request.stop = &stop;
        LevelMove chosen;
        {
            // The two guards live only as long as the search, so that a Ctrl-C after it no longer
            // writes to this flag.
            const MoveStop guard(&stop, order.max_seconds);
            const InterruptTarget interrupt(&stop);
            outcome.ok = level_answer(order.position, request, outcome.answer, chosen, outcome.error);
        }
        // A forced move was not chosen among candidates, so there is nothing to tell about the
        // choice.
        if (!outcome.ok || chosen.forced) return outcome;
        if (chosen.blunder) std::printf("level %d: a random move\n", request.level);
        else
            std::printf("level %d: one of %d moves near the best, %d %s deep\n", request.level, chosen.candidates,
                        chosen.plies, chosen.plies == 1 ? "ply" : "plies");
        return outcome;
    }
    {
        // The callback may run on another thread than the search, hence the lock. Both objects are
        // declared outside the scope of the watch, so they are still there for its last call.
        std::mutex lines_lock;
        std::vector<std::string> lines;
        const auto read = [&](const std::string& text) {
            const std::lock_guard lock(lines_lock);
            lines.push_back(text);
        };
        {
            const MoveStop guard(&stop, order.max_seconds);
            const InterruptTarget interrupt(&stop);
            const StatusWatch watch(status, read);
            // Declared last and so destroyed first: standard output is back in place before the
            // other guards are released.
            const SilencedOutput silenced(terminal.options.quiet);
            outcome.ok = ask_engine(terminal.engine, order.position, order.seconds, &stop, status, outcome.answer,
                                    outcome.error);
        }
        // The lines are handed over only after the watch is gone, so no lock is needed and the
        // table is touched from this thread alone. It must happen before search_done and
        // last_report, which build on the table's search.
        for (const std::string& line : lines) terminal.table.search_line(line);
    }
    // Ends the run of status lines with a blank line; in quiet mode none were shown.
    if (!terminal.options.quiet) std::printf("\n");
    std::fflush(stdout);
    return outcome;
}

// A stopped or forced search said so, with the figures that stand.
void print_search_note(const SearchReport& report, int side) {
    // An empty note means the search ended in the ordinary way and nothing is printed. The figures
    // follow only for a stopped search that has some, and they are given from the view of the side
    // passed in.
    const std::string note = search_note(report);
    if (note.empty()) return;
    std::printf("%s\n", note.c_str());
    if (report.stopped && report.figures) std::printf("search: %s\n", search_figures(report, side).c_str());
}

// The report of the search the table has just had answered.
SearchReport last_report(const PlayTable& table) {
    // The table must hold a search, which is so once think has run for an order; there is no check
    // for its absence.
    const TableSearch& search = *table.search();
    return search_report_of(search.position, search.lines);
}

void say_hint(const PlayTable& table, const SearchOutcome& outcome) {
    if (!outcome.ok) {
        std::printf("  no hint: %s\n", outcome.error.c_str());
        return;
    }
    // The position comes from the search and not from the game, so the move and the line are read
    // against the board they were found on.
    const Position& position = table.search()->position;
    const SearchReport report = last_report(table);
    print_search_note(report, position.side);
    std::printf("hint: %s\n", describe_move(outcome.answer.move).c_str());
    std::string line;
    // The engine's line is turned into moves playable from this position and joined with single
    // spaces; if none come out, the "line:" row is left out.
    for (const Move& move : engine_line(position, report.last.pv))
        line.append(line.empty() ? "" : " ").append(move_text(move, true));
    if (!line.empty()) std::printf("line: %s\n", line.c_str());
}

// Runs what the table wants of the engine now, if anything; true when it ran.
bool engine_work(Terminal& terminal) {
    PlayTable& table = terminal.table;
    // Commands such as hint, draw and go only leave a wish in the table. It is picked up here on
    // the next pass of the loop in play_main.
    const std::optional<SearchOrder> order = table.next_search(seconds_now());
    if (!order) return false;
    const int side = order->position.side;
    const bool quiet = terminal.options.quiet;
    switch (order->kind) {
        case SearchKind::move:
            if (!quiet) std::printf("%s (engine) thinks...\n", side_name(side));
            break;
        case SearchKind::hint: std::printf("%s (engine) looks for a hint...\n", side_name(side)); break;
        case SearchKind::draw: std::printf("The engine weighs your draw offer...\n"); break;
        case SearchKind::analysis: break;
    }
    std::fflush(stdout);
    // Comparing this count with the one after search_done shows whether the table really played a
    // move. If it has not grown, nothing is announced, drawn or saved.
    const size_t moves_before = table.game().moves.size();
    const SearchOutcome outcome = think(terminal, *order);
    // The time is read anew, because the search has used up some of the engine's clock since the
    // order was made.
    table.search_done(outcome, seconds_now());
    switch (order->kind) {
        case SearchKind::move:
            // Remembered for the exit code only; whether the game can go on is the table's
            // business, and the loop in play_main reads the outcome from there.
            if (!outcome.ok) terminal.engine_failed = true;
            if (table.game().moves.size() > moves_before && quiet) {
                // One line a move; the board when a person is to move or the game is over.
                const SearchReport report = last_report(table);
                const std::string note = search_note(report);
                std::string after;
                if (report.figures) after = "   " + search_figures(report, side);
                if (!note.empty()) after += " (" + note + ")";
                announce_move(table.game(), false, after);
                const Game& game = table.game();
                // After the move the current side is the opponent. Between two engines the board
                // therefore stays hidden until the game ends.
                if (game.outcome != Outcome::ongoing || !table.players().engine[current_position(game).side]) {
                    std::printf("\n");
                    show_position(terminal);
                }
                save_record(terminal);
            } else if (table.game().moves.size() > moves_before) {
                print_search_note(last_report(table), side);
                announce_move(table.game());
                show_position(terminal);
                save_record(terminal);
            }
            break;
        case SearchKind::hint: say_hint(table, outcome); break;
        case SearchKind::draw:
            if (!table.notice().text.empty()) std::printf("%s\n", table.notice().text.c_str());
            break;
        case SearchKind::analysis: break;
    }
    return true;
}

// A word at the prompt that is no command is taken for a move when it looks
// like one: it has a digit, a separator or a character outside ASCII.
bool looks_like_move(const std::string& word) {
    // One telling character is enough: "22x15" and "c3d4" pass by their digits and a word in UTF-8
    // Cyrillic by its high bytes, while "hnt" fails and is reported as an unknown command. The
    // cast matters because isdigit must not be given a negative value.
    for (const char c : word)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == ':' ||
            static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// Asks "quit? (y/n)" after a Ctrl-C at the prompt; the end of the input
// quits, and a second Ctrl-C ends the program as an interrupt does.
bool confirm_quit() {
    std::printf("\nquit? (y/n) ");
    std::fflush(stdout);
    std::string answer;
    // Makes the wait for input end on Ctrl-C, so that read_line can report it. The caller's own
    // guard has already gone out of scope.
    const PromptInterrupt waiting;
    const LineRead read = read_line(answer);
    if (read == LineRead::interrupted) {
        std::printf("\n");
        std::fflush(stdout);
        std::exit(130);
    }
    // Anything but a full line, such as the end of the input, counts as yes; there is nobody left
    // to ask.
    if (read != LineRead::line) return true;
    const size_t start = answer.find_first_not_of(" \t");
    // Only the first character that is not a blank decides, so "yes" and "  Y" quit, while an
    // empty answer returns to the game.
    return start != std::string::npos && (answer[start] == 'y' || answer[start] == 'Y');
}

void say_refusal(const TableAnswer& answer) {
    if (!answer.done()) std::printf("  %s\n", answer.reason.text.c_str());
}

// One line from the player, carried out; false when they quit.
bool person_turn(Terminal& terminal) {
    PlayTable& table = terminal.table;
    // A copy, so the side and the legal moves used below stay those the player saw, even while the
    // table changes.
    const Position now = table.shown_position();
    std::printf("%s to move> ", side_name(now.side));
    std::fflush(stdout);
    std::string line;
    LineRead read;
    {
        // The guard covers the reading alone. Beyond this block Ctrl-C is no longer meant for the
        // prompt, and confirm_quit sets up its own.
        const PromptInterrupt waiting;
        read = read_line(line);
    }
    if (read == LineRead::end) {
        std::printf("\n");
        return false;
    }
    // A "yes" to quitting must come back as false, since this function returns whether to play on.
    if (read == LineRead::interrupted) return !confirm_quit();
    const size_t start = line.find_first_not_of(" \t\r");
    // A blank line is no error; the main loop just prompts again.
    if (start == std::string::npos) return true;
    // Trims both ends, including a carriage return from input with CRLF line ends: " c3-d4 \r"
    // becomes "c3-d4". The typed case is kept for reading the move and for the error message.
    const std::string typed = line.substr(start, line.find_last_not_of(" \t\r") - start + 1);
    // The words in any case, as moves are: "Hint", "QUIT".
    std::string word = typed;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tested ahead of the clock, so quitting does not first turn the game into a loss on time.
    if (word == "quit" || word == "exit") return false;
    // Typing may have taken longer than the side had left. The command is then dropped, and the
    // main loop finds the game over on its next pass.
    if (table.check_clock(seconds_now())) return true;  // the game is lost on time
    if (word == "help" || word == "?") {
        std::printf("%s", PROMPT_HELP);
    } else if (word == "moves") {
        print_move_list(stdout, now);
    } else if (word == "board") {
        show_position(terminal);
    } else if (word == "clock") {
        if (table.clock().control.on()) show_clock(terminal);
        else std::printf("  this game is played without clocks (--clock)\n");
    } else if (word == "flip") {
        terminal.from_black = !terminal.from_black;
        show_position(terminal);
    } else if (word == "hint") {
        // Only asks; the search itself runs in engine_work once this function has returned.
        say_refusal(table.ask_hint(seconds_now()));
    } else if (word == "go") {
        // The table takes the whole set of players, so the present one is copied and only the side
        // to move is changed. The next pass of the loop then finds the engine on turn.
        Players players = table.players();
        players.engine[now.side] = true;
        say_refusal(table.set_players(players));
        std::printf("The engine plays %s from here on.\n", side_name(now.side));
    } else if (word == "resign") {
        const TableAnswer answer = table.resign(seconds_now());
        say_refusal(answer);
        // The game is saved at once, as after a move. The prompt is not shown again, as the loop
        // sees the result first.
        if (answer.done()) save_record(terminal);
    } else if (word == "draw") {
        say_refusal(table.offer_draw(seconds_now()));
    } else if (word == "undo" || word == "redo") {
        const bool undo = word == "undo";
        // One command can move several plies, so the number is found from the count before and
        // after. Undoing from 6 to 4 reports 2 moves; the subtraction follows the direction,
        // because these counts are unsigned and would wrap.
        const size_t before = table.game().moves.size();
        const TableAnswer answer = undo ? table.undo(seconds_now()) : table.redo(seconds_now());
        if (!answer.done()) {
            std::printf("  nothing to %s\n", word.c_str());
            return true;
        }
        const size_t after = table.game().moves.size();
        const size_t moves = undo ? before - after : after - before;
        std::printf("%s %zu %s.\n", undo ? "Took back" : "Played again", moves, moves == 1 ? "move" : "moves");
        show_position(terminal);
        // The file follows the game backwards too; if no move is left, save_record takes the game
        // out again.
        save_record(terminal);
    } else if (!looks_like_move(word)) {
        std::printf("  unknown command '%s' (type help)\n", typed.c_str());
    } else {
        Move move;
        std::string error;
        // A move that cannot be read leaves the table untouched, and the player is asked again.
        if (!enter_move(typed, now, terminal.engine, move, error)) {
            std::printf("  %s\n", error.c_str());
            return true;
        }
        // The clock is read after the move has been understood. The table can still refuse it, and
        // then nothing is announced or saved.
        const TableAnswer answer = table.play(move, seconds_now());
        say_refusal(answer);
        if (answer.done()) {
            announce_move(table.game());
            show_position(terminal);
            save_record(terminal);
        }
    }
    return true;
}

bool read_players(const Arguments& arguments, PlayOptions& options, std::string& error) {
    static constexpr const char* PLAYERS[] = {"human", "engine"};
    for (const int side : {WHITE, BLACK}) {
        // Stays empty when the option is not given, and the default for that side is then kept.
        // Naming one side does not alter the other: "--white engine" alone gives engine against
        // engine.
        std::string player;
        if (!read_choice(arguments, side == WHITE ? "--white" : "--black", PLAYERS, player, error)) return false;
        if (!player.empty()) options.players.engine[side] = player == "engine";
    }
    return true;
}

// --clock M+S: M minutes a side and S seconds added after each move; M alone
// adds nothing.
bool read_clock(const Arguments& arguments, TimeControl& control, std::string& error) {
    const char* text = arguments.value("--clock");
    if (text == nullptr) return true;
    const std::string value = text;
    const size_t plus = value.find('+');
    const auto number = [](const std::string& part, double& out) {
        // The character test keeps out what strtod would accept, such as "-5", "1e3", "inf" or
        // leading blanks. The check of the end pointer then catches what is left, such as "1.5.2",
        // where reading stops at the second point.
        if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos) return false;
        char* end = nullptr;
        out = std::strtod(part.c_str(), &end);
        return end != nullptr && *end == '\0';
    };
    // Without a plus, find gives npos and substr takes the whole text, so "10" sets the minutes
    // and leaves the increment alone. "5+3" gives 5 and 3; "5+" is refused because its second part
    // is empty.
    if (!number(value.substr(0, plus), control.minutes) ||
        (plus != std::string::npos && !number(value.substr(plus + 1), control.increment))) {
        error = "--clock takes minutes and an increment in seconds, as 5+3 or 10: not '" + echoed(value) + "'";
        return false;
    }
    // Two numbers that read well can still make no clock. One that is not on gets the message
    // about minutes; the others are judged by time_control_error, whose empty text means accepted.
    const std::string wrong = control.on() ? time_control_error(control).text : "the minutes a side must be above 0";
    if (!wrong.empty()) {
        error = "--clock: " + wrong;
        return false;
    }
    return true;
}

bool read_play_options(const Arguments& arguments, PlayOptions& options, std::string& error) {
    // The combinations that contradict each other are refused first, before any value is read, so
    // the message names the real conflict.
    if (arguments.flag("--fen") && arguments.flag("--load")) {
        error = "--fen and --load both give the start: choose one";
        return false;
    }
    if (arguments.flag("--game") && !arguments.flag("--load")) {
        error = "--game chooses a game of the --load file: give --load too";
        return false;
    }
    if (arguments.flag("--clock") && arguments.flag("--load")) {
        error = "--clock starts a game on clocks: a game of the --load file goes on without them";
        return false;
    }
    options.algebraic = arguments.flag("--algebraic");
    options.quiet = arguments.flag("--quiet");
    if (const char* path = arguments.value("--engine")) options.engine_path = path;
    int level = FULL_LEVEL;
    // Must come after the engine path is set just above, as it compares that path. Even "--level
    // 8" is refused with another engine, since it is the presence of the option that counts.
    if (arguments.flag("--level") && options.engine_path != "builtin") {
        error = "--level is for the built-in engine: '" + echoed(options.engine_path) + "' has none";
        return false;
    }
    // The chain stops at the first reader that fails, so the error text is that reader's and later
    // options are not looked at.
    if (!read_players(arguments, options, error) ||
        !read_seconds(arguments, "--time", 0, 1e6, options.players.seconds, error) ||
        !read_seconds(arguments, "--max-time", 0, 1e6, options.players.max_seconds, error) ||
        !read_count(arguments, "--level", MIN_LEVEL, FULL_LEVEL, level, error) ||
        !read_count(arguments, "--seed", int64_t{0}, int64_t{UINT32_MAX}, options.seed, error) ||
        !read_clock(arguments, options.clock, error) ||
        !read_count(arguments, "--max-moves", 0, 100000, options.move_cap, error) ||
        !read_hash(arguments, options.hash_mb, error))
        return false;
    // One option serves both sides; when two engines play, they share the level.
    options.players.level = {level, level};
    return true;
}

// Full moves as players count them, from the plies played after `start`.
int full_moves(const Game& game) {
    // A Black start counts as if White's half of move 1 had been played. Three plies from a White
    // start give (3 + 1) / 2 = 2 moves; two plies from a Black start give 3, and also (3 + 1) / 2
    // = 2.
    const int plies = static_cast<int>(game.moves.size()) + (game.positions.front().side == BLACK ? 1 : 0);
    return (plies + 1) / 2;
}

// Sets up the table by one of two routes, a position or a game from a file. On false the error is
// for play_main to print; the players must already be set, since a loaded game may be resumed
// here.
bool start_game(const Arguments& arguments, Terminal& terminal, std::string& error) {
    PlayTable& table = terminal.table;
    const char* load_path = arguments.value("--load");
    if (load_path == nullptr) {
        Position start;
        if (!read_position(arguments, start, error)) return false;
        const TableAnswer answer =
            table.start_from(start, terminal.options.clock, seconds_now(), terminal.options.move_cap);
        error = answer.reason.text;
        return answer.done();
    }
    // Zero cannot be typed, because --game starts at 1, so it can stand for "none named".
    int number = 0;  // the last
    if (!read_count(arguments, "--game", 1, 1000000, number, error)) return false;
    GameRecord record;
    int total = 0;
    std::string warning;
    // The advice to pick another game is added only if none was named, the file holds more than
    // one, and the error does not begin with "cannot read"; in that last case --game would be no
    // help.
    if (!read_pdn_file_game(load_path, number, terminal.options.move_cap, record, total, error, &warning)) {
        // The last game is taken when none is named: another may be whole.
        if (number == 0 && total > 1 && error.rfind("cannot read", 0) != 0)
            error += "; that is the last of the file's " + std::to_string(total) + " games: --game N loads another";
        error = "--load: " + error;
        return false;
    }
    if (!warning.empty()) std::printf("%s\n", warning.c_str());
    // A reference into the record, so the summary has to be printed before the record is moved
    // into the table below.
    const Game& game = record.game;
    std::printf("Loaded game %d of %d from %s: %d %s (%zu plies)\n", number == 0 ? total : number, total, load_path,
                full_moves(game), full_moves(game) == 1 ? "move" : "moves", game.moves.size());
    table.load(std::move(record));
    // At the terminal the game goes on at once: the players were chosen on the command line.
    if (table.engine_waits()) table.resume();
    return true;
}

int play_main(const Arguments& arguments) {
    Terminal terminal;
    std::string error;
    if (!read_play_options(arguments, terminal.options, error)) return usage_error(arguments, error);
    if (const char* pdn_path = arguments.value("--pdn")) {
        std::error_code code;
        // Looked up before the collection is opened, so that the answer describes the file as it
        // was before this run. The error code form keeps a bad path from throwing here.
        terminal.pdn_existed = std::filesystem::exists(path_of(pdn_path), code);
        terminal.pdn_streamed = is_stream_output(pdn_path);
        // A PDN file that cannot be opened ends the command before a move is played, rather than
        // losing the game at the end.
        if (!open_pdn_collection(pdn_path, terminal.pdn, error)) return command_error(arguments, "--pdn: " + error, 2);
        terminal.saving = true;
    }
    if (!load_engine(terminal.options.engine_path.c_str(), terminal.engine, error) ||
        (terminal.options.hash_mb > 0 && !set_engine_hash(terminal.engine, terminal.options.hash_mb, error)))
        return command_error(arguments, error, 2);
    PlayTable& table = terminal.table;
    // The players go in before the game starts. A failure is reported as a command error when a
    // file was being loaded and as a usage error otherwise, where the options themselves gave the
    // start.
    if (!table.set_players(terminal.options.players).done() || !start_game(arguments, terminal, error))
        return arguments.value("--load") != nullptr ? command_error(arguments, error, 2)
                                                    : usage_error(arguments, error);
    terminal.engine_name = engine_name(terminal.engine, "engine");
    // Zero is a valid seed, so only a negative value, the default, leads to a fresh draw.
    terminal.seed = terminal.options.seed >= 0 ? static_cast<uint64_t>(terminal.options.seed) : std::random_device{}();
    const BySide<bool>& engine = terminal.options.players.engine;
    // The board is turned only when a person plays Black against the engine; with two people or
    // two engines it is drawn from White's side.
    terminal.from_black = !engine[BLACK] && engine[WHITE];
    std::printf("%s: White %s, Black %s. Type 'help' for help.\n", terminal.engine_name.c_str(),
                engine[WHITE] ? "engine" : "human", engine[BLACK] ? "engine" : "human");
    if (terminal.pdn_streamed) std::printf("The game goes to %s when it ends.\n", pdn_name(terminal).c_str());
    else if (terminal.saving)
        std::printf("The game is added to %s (%d %s there before).\n", terminal.pdn.path.c_str(),
                    terminal.pdn.earlier_games, terminal.pdn.earlier_games == 1 ? "game" : "games");
    std::printf("\n");
    // Installed only now, so that a Ctrl-C while the options are read and the engine loaded still
    // ends the program in the usual way.
    install_interrupt_handler();
    show_position(terminal);

    // A loaded game that is over is shown and waits at the prompt, to be
    // taken back and played on from an earlier move.
    bool reviewing = arguments.value("--load") != nullptr && table.game().outcome != Outcome::ongoing;
    if (reviewing)
        std::printf("This game is over (%s: %s). Type 'undo' to take moves back and play on, 'quit' to end.\n",
                    outcome_text(table.game().outcome), table.game().reason.c_str());
    bool playing = true;
    // Each pass first looks at the outcome, then lets the engine work, and prompts only if the
    // engine has nothing to do.
    while (playing) {
        // Once an undo reopens a loaded game it is an ordinary game again, and its next end leaves
        // the loop instead of waiting at the prompt.
        if (table.game().outcome == Outcome::ongoing) reviewing = false;
        else if (!reviewing) break;
        // After engine work the loop starts over, because the move may have ended the game or the
        // other side may be an engine too.
        if (!reviewing && engine_work(terminal)) continue;
        playing = person_turn(terminal);
    }

    const Game& game = table.game();
    if (game.outcome == Outcome::ongoing) std::printf("Game left unfinished.\n");
    else std::printf("Result %s: %s.\n", outcome_text(game.outcome), game.reason.c_str());
    // This call also runs for an unfinished game. For a stream it is the one write, and for a file
    // it records an ending that no earlier save has seen, such as a loss on time at the prompt.
    save_record(terminal, true);
    // Goes by what was really written: after a failed save of a game with moves neither message
    // appears, as the error has already been printed.
    if (terminal.saved) std::printf("Game saved to %s.\n", pdn_name(terminal).c_str());
    else if (terminal.saving && game.moves.empty())
        std::printf("No move was played: nothing saved to %s.\n", pdn_name(terminal).c_str());
    return terminal.engine_failed ? 1 : 0;
}

// The ranges and defaults told here are enforced elsewhere, in read_play_options and in
// PlayOptions, and have to be changed together with them. Entries named by a constant are defined
// outside this table.
constexpr OptionEntry OPTIONS[] = {
    {"--white", "PLAYER", "'human' or 'engine' (default human)"},
    {"--black", "PLAYER", "'human' or 'engine' (default engine)"},
    {"--time", "S",
     "seconds an engine move may use, 0 to 1000000 (default 1); the engine finishes the "
     "iteration under way, so a move often takes two to three times as long"},
    MAX_TIME_OPTION,
    {"--clock", "M+S", "play on clocks: M minutes a side, S seconds more after each move (5+3; 10)"},
    {"--level", "N",
     "the built-in engine's strength, 1 (a beginner's match) to 8 (the full engine, the default); "
     "a hint is always the full engine's"},
    {"--seed", "N", "the random draws of the levels below 8, 0 to 4294967295 (default: from the clock)"},
    FEN_OPTION,
    {"--load", "FILE", "continue a game of a PDN file, '-' for standard input (not with --fen)"},
    {"--game", "N", "which game of the --load file, 1 for the first (default: the last)"},
    ENGINE_OPTION,
    {"--pdn", "FILE",
     "add the game to this PDN file, saved after every move; the games already "
     "in it are kept; a FIFO, a device or '-' (standard output) takes the game at its end"},
    ALGEBRAIC_OPTION,
    MAX_MOVES_OPTION,
    HASH_OPTION,
    {"--quiet", nullptr,
     "leave out the engine's status lines: each engine move is one line with the figures of "
     "its search, and the board is drawn when a person is to move and at the end"},
};

}  // namespace

// Names the prompt commands again, beside PROMPT_HELP and the tests in person_turn, so a new
// command belongs in all three.
constexpr const char DETAILS[] =
    "At the prompt type a move or one of: moves, hint, undo, redo, go, draw, resign,\n"
    "clock, flip, board, help, quit. When you play Black alone the board is drawn\n"
    "from Black's side. On clocks the engine spends its own time; a side whose\n"
    "time runs out loses.\n\n"
    "examples:\n"
    "  tavrin play\n"
    "  tavrin play --white engine --black human --time 2 --pdn games.pdn\n"
    "  tavrin play --clock 5+3 --level 4\n"
    "  tavrin play --load games.pdn --game 2";

// Ties the option table and the help text to play_main. Both operand bounds are 0, as everything
// is given by options. Designated initializers must keep the order in which the members are
// declared.
const CommandEntry play_command = {.name = "play",
                                   .summary = "play a game on the terminal",
                                   .operands = "",
                                   .min_operands = 0,
                                   .max_operands = 0,
                                   .options = OPTIONS,
                                   .details = DETAILS,
                                   .run = play_main};

}  // namespace tavrin::cli
