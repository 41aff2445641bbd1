// tavrin play: a game on the terminal between people and engines.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "cli/board_view.h"
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/search_summary.h"
#include "host/engine_calls.h"
#include "host/engine_library.h"
#include "host/game.h"
#include "host/levels.h"
#include "host/move_stop.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/status_line.h"
#include "host/status_watch.h"
#include "host/text_file.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

struct PlayOptions {
    BySide<bool> human = {true, false};  // White human, Black engine
    double seconds = 1.0;
    double max_seconds = -1;  // the default: default_max_seconds(seconds)
    std::string engine_path = "builtin";
    bool algebraic = false;
    int move_cap = DEFAULT_MOVE_CAP;
    int hash_mb = 0;  // the engine's own default
    int level = FULL_LEVEL;
    int64_t seed = -1;  // the levels' random draws; -1 from the clock
};

// Everything the prompt's commands change.
struct Table {
    Game game;
    PlayOptions options;
    EngineLibrary engine;
    std::string engine_name;
    bool from_black = false;  // the board drawn from Black's side
    bool saving = false;
    bool saved = false;  // a game has been written to the PDN file
    bool pdn_existed = false;
    bool pdn_streamed = false;  // a FIFO, a device or standard output: written once, at the end
    PdnCollection pdn;
    bool engine_failed = false;
    // Who made the moves of each side, by WHITE and BLACK: a side may pass
    // from a person to the engine ('go').
    BySide<bool> moved_by_human;
    BySide<bool> moved_by_engine;
    uint64_t seed = 0;  // the game's, from which each level move draws
};

constexpr const char* PROMPT_HELP =
    "  a move     c3-d4, a capture c3:e5 (with its landing squares c3:e5:g7 when\n"
    "             several captures share the two ends), or numbers: 22-18, 22x15\n"
    "  moves      list the legal moves\n"
    "  hint       ask the engine for a move here, without playing it\n"
    "  undo       take back the last move (against an engine: its reply and yours)\n"
    "  redo       play again a move taken back\n"
    "  go         let the engine play this side from here on\n"
    "  flip       turn the board round\n"
    "  board      draw the board again\n"
    "  quit       end the game (Ctrl-C asks first)\n"
    "  While an engine thinks, Ctrl-C makes it move now; a second Ctrl-C quits.\n";

void show_position(const Table& table) {
    const Game& game = table.game;
    const Position& now = current_position(game);
    const int from = game.moves.empty() ? 0 : move_from_cell(game.moves.back());
    const int to = game.moves.empty() ? 0 : move_to_cell(game.moves.back());
    print_board(stdout, now, from, to, table.from_black);
    std::printf("  FEN: %s\n\n", to_fen(now).c_str());
    std::fflush(stdout);
}

void announce_move(const Game& game) {
    const Position& before = game.positions[game.positions.size() - 2];
    const size_t plies = game.moves.size() - 1 + (game.positions.front().side == BLACK ? 1 : 0);
    std::printf("\n%zu%s %s\n", plies / 2 + 1, before.side == WHITE ? "." : "...",
                describe_move(game.moves.back()).c_str());
}

void list_legal_moves(const Position& position) {
    MoveList list;
    const int count = legal_moves(position, list);
    for (int i = 0; i < count; ++i) std::printf("  %s\n", describe_move(list[i]).c_str());
}

std::string player_name(const Table& table, int side) {
    const bool human = table.moved_by_human[side], engine = table.moved_by_engine[side];
    if (human && engine) return "Human and " + table.engine_name;
    if (human || engine) return human ? "Human" : table.engine_name;
    return table.options.human[side] ? "Human" : table.engine_name;
}

// Writes the game into the PDN file; a game without a move is not kept (and
// one written before all its moves were taken back is taken out again,
// leaving the file as it was). A stream takes the game once, at its end.
void save_record(Table& table, bool at_end = false) {
    if (!table.saving || (table.pdn_streamed && !at_end)) return;
    std::vector<GameRecord> games;
    std::string error;
    if (!table.game.moves.empty()) {
        games.push_back(record_of(table.game));
        set_tag(games.back(), "White", player_name(table, WHITE));
        set_tag(games.back(), "Black", player_name(table, BLACK));
    } else if (!table.saved) {
        return;
    } else if (!table.pdn_existed) {
        std::error_code code;
        std::filesystem::remove(path_of(table.pdn.path), code);
        table.saved = false;
        return;
    }
    if (save_pdn_collection(table.pdn, games, table.options.algebraic, error)) table.saved = !games.empty();
    else std::fprintf(stderr, "tavrin play: %s\n", error.c_str());
}

std::string pdn_name(const Table& table) {
    return is_standard_stream(table.pdn.path) ? "standard output" : table.pdn.path;
}

// Asks the engine for a move in the current position under the time rules of
// the game; Ctrl-C makes it move now. The status lines it writes meanwhile
// make `report`. False, with the reason, when it fails.
bool think(const Table& table, EngineAnswer& answer, SearchReport& report, std::string& error) {
    const Position& now = current_position(table.game);
    int stop = 0;
    const double max_seconds =
        table.options.max_seconds >= 0 ? table.options.max_seconds : default_max_seconds(table.options.seconds);
    report = start_search_report(now);
    const auto read = [&report](const std::string& text) {
        host::StatusLine line;
        if (parse_status_line(text, line)) read_search_line(report, line);
    };
    EngineStatus status{};
    bool ok;
    {
        const MoveStop guard(&stop, max_seconds);
        const InterruptTarget interrupt(&stop);
        const StatusWatch watch(status, read);
        ok = ask_engine(table.engine, now, table.options.seconds, &stop, status, answer, error);
    }
    // The watch may have missed the closing line.
    if (ok && !report.ended) read(answer.status);
    std::printf("\n");
    std::fflush(stdout);
    return ok;
}

// A stopped or forced search said so, with the figures that stand.
void print_search_note(const SearchReport& report, int side) {
    const std::string note = search_note(report);
    if (note.empty()) return;
    std::printf("%s\n", note.c_str());
    if (report.stopped && report.figures) std::printf("search: %s\n", search_figures(report, side).c_str());
}

void give_hint(const Table& table) {
    const Position& now = current_position(table.game);
    std::printf("%s (engine) looks for a hint...\n", side_name(now.side));
    std::fflush(stdout);
    EngineAnswer answer;
    SearchReport report;
    std::string error;
    if (!think(table, answer, report, error)) {
        std::printf("  no hint: %s\n", error.c_str());
        return;
    }
    print_search_note(report, now.side);
    std::printf("hint: %s\n", describe_move(answer.move).c_str());
    std::string line;
    for (const Move& move : engine_line(now, report.last.pv))
        line.append(line.empty() ? "" : " ").append(move_text(move, true));
    if (!line.empty()) std::printf("line: %s\n", line.c_str());
}

// A word at the prompt that is no command is taken for a move when it looks
// like one: it has a digit, a separator or a character outside ASCII.
bool looks_like_move(const std::string& word) {
    for (const char c : word)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == ':' ||
            static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

enum class Turn { moved, changed, quit };

// Asks "quit? (y/n)" after a Ctrl-C at the prompt; the end of the input
// quits, and a second Ctrl-C ends the program as an interrupt does.
bool confirm_quit() {
    std::printf("\nquit? (y/n) ");
    std::fflush(stdout);
    std::string answer;
    const PromptInterrupt waiting;
    const LineRead read = read_line(answer);
    if (read == LineRead::interrupted) {
        std::printf("\n");
        std::fflush(stdout);
        std::exit(130);
    }
    if (read != LineRead::line) return true;
    const size_t start = answer.find_first_not_of(" \t");
    return start != std::string::npos && (answer[start] == 'y' || answer[start] == 'Y');
}

// One line from the player. `moved`: `move` holds a move to play; `changed`:
// a command changed the game or the players (undo, redo, go); `quit`.
Turn human_turn(Table& table, Move& move) {
    for (;;) {
        const Position& now = current_position(table.game);
        std::printf("%s to move> ", side_name(now.side));
        std::fflush(stdout);
        std::string line;
        LineRead read;
        {
            const PromptInterrupt waiting;
            read = read_line(line);
        }
        if (read == LineRead::end) {
            std::printf("\n");
            return Turn::quit;
        }
        if (read == LineRead::interrupted) {
            if (confirm_quit()) return Turn::quit;
            continue;
        }
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos) continue;
        const std::string word = line.substr(start, line.find_last_not_of(" \t\r") - start + 1);
        if (word == "quit" || word == "exit") return Turn::quit;
        if (word == "help" || word == "?") {
            std::printf("%s", PROMPT_HELP);
        } else if (word == "moves") {
            list_legal_moves(now);
        } else if (word == "board") {
            show_position(table);
        } else if (word == "flip") {
            table.from_black = !table.from_black;
            show_position(table);
        } else if (word == "hint") {
            give_hint(table);
        } else if (word == "go") {
            table.options.human[now.side] = false;
            std::printf("The engine plays %s from here on.\n", side_name(now.side));
            return Turn::changed;
        } else if (word == "undo" || word == "redo") {
            const bool undo = word == "undo";
            const int moves = undo ? take_back_to_human(table.game, table.options.human)
                                   : redo_to_human(table.game, table.options.human);
            if (moves == 0) {
                std::printf("  nothing to %s\n", word.c_str());
                continue;
            }
            std::printf("%s %d %s.\n", undo ? "Took back" : "Played again", moves, moves == 1 ? "move" : "moves");
            return Turn::changed;
        } else if (!looks_like_move(word)) {
            std::printf("  unknown command '%s' (type help)\n", word.c_str());
        } else {
            std::string error;
            if (enter_move(word, now, table.engine, move, error)) return Turn::moved;
            std::printf("  %s\n", error.c_str());
        }
    }
}

// A move of a level below the full engine: the level chooser within the move's
// time, which Ctrl-C cuts short as it does the engine's search.
void level_turn(const Table& table, Move& move) {
    const Position& now = current_position(table.game);
    LevelRequest request;
    request.level = table.options.level;
    request.seconds = table.options.seconds;
    request.seed = move_seed(table.seed, 1, table.game.moves.size());
    int stop = 0;
    request.stop = &stop;
    LevelMove chosen;
    {
        const double max_seconds =
            table.options.max_seconds >= 0 ? table.options.max_seconds : default_max_seconds(table.options.seconds);
        const MoveStop guard(&stop, max_seconds);
        const InterruptTarget interrupt(&stop);
        choose_level_move(now, request, chosen);
    }
    move = chosen.move;
    if (chosen.forced) std::printf("\nforced move: the only legal one\n");
    else if (chosen.blunder) std::printf("\nlevel %d: a random move\n", request.level);
    else
        std::printf("\nlevel %d: one of %d moves near the best, %d %s deep\n", request.level, chosen.candidates,
                    chosen.plies, chosen.plies == 1 ? "ply" : "plies");
}

bool engine_turn(Table& table, Move& move) {
    const Position& now = current_position(table.game);
    std::printf("%s (engine) thinks...\n", side_name(now.side));
    std::fflush(stdout);
    if (table.options.level < FULL_LEVEL) {
        level_turn(table, move);
        return true;
    }
    EngineAnswer answer;
    SearchReport report;
    std::string error;
    if (!think(table, answer, report, error)) {
        end_game(table.game, loss_for(now.side), std::string(side_name(now.side)) + "'s engine: " + error);
        table.engine_failed = true;
        return false;
    }
    print_search_note(report, now.side);
    move = answer.move;
    return true;
}

bool read_players(const Arguments& arguments, PlayOptions& options, std::string& error) {
    static constexpr const char* PLAYERS[] = {"human", "engine"};
    for (const int side : {WHITE, BLACK}) {
        std::string player;
        if (!read_choice(arguments, side == WHITE ? "--white" : "--black", PLAYERS, player, error)) return false;
        if (!player.empty()) options.human[side] = player == "human";
    }
    return true;
}

bool read_level(const Arguments& arguments, PlayOptions& options, std::string& error) {
    if (!read_count(arguments, "--level", MIN_LEVEL, FULL_LEVEL, options.level, error)) return false;
    if (arguments.flag("--level") && options.engine_path != "builtin") {
        error = "--level is for the built-in engine: '" + options.engine_path + "' has none";
        return false;
    }
    return true;
}

bool read_play_options(const Arguments& arguments, PlayOptions& options, std::string& error) {
    if (arguments.flag("--fen") && arguments.flag("--load")) {
        error = "--fen and --load both give the start: choose one";
        return false;
    }
    if (arguments.flag("--game") && !arguments.flag("--load")) {
        error = "--game chooses a game of the --load file: give --load too";
        return false;
    }
    options.algebraic = arguments.flag("--algebraic");
    if (const char* path = arguments.value("--engine")) options.engine_path = path;
    return read_players(arguments, options, error) &&
           read_seconds(arguments, "--time", 0, 1e6, options.seconds, error) &&
           read_seconds(arguments, "--max-time", 0, 1e6, options.max_seconds, error) &&
           read_count(arguments, "--max-moves", 0, 100000, options.move_cap, error) &&
           read_hash(arguments, options.hash_mb, error) && read_level(arguments, options, error) &&
           read_count(arguments, "--seed", int64_t{0}, int64_t{UINT32_MAX}, options.seed, error);
}

// Full moves as players count them, from the plies played after `start`.
int full_moves(const Game& game) {
    const int plies = static_cast<int>(game.moves.size()) + (game.positions.front().side == BLACK ? 1 : 0);
    return (plies + 1) / 2;
}

bool starting_game(const Arguments& arguments, int move_cap, Game& game, std::string& error) {
    const char* load_path = arguments.value("--load");
    if (load_path == nullptr) {
        Position start;
        if (!read_position(arguments, start, error)) return false;
        game = new_game(start, move_cap);
        return true;
    }
    int number = 0;  // the last
    if (!read_count(arguments, "--game", 1, 1000000, number, error)) return false;
    GameRecord record;
    int total = 0;
    std::string warning;
    if (!read_pdn_file_game(load_path, number, move_cap, record, total, error, &warning)) {
        error = "--load: " + error;
        return false;
    }
    if (!warning.empty()) std::printf("%s\n", warning.c_str());
    game = record.game;
    std::printf("Loaded game %d of %d from %s: %d %s (%zu plies)\n", number == 0 ? total : number, total, load_path,
                full_moves(game), full_moves(game) == 1 ? "move" : "moves", game.moves.size());
    return true;
}

int play_main(const Arguments& arguments) {
    Table table;
    std::string error;
    if (!read_play_options(arguments, table.options, error)) return usage_error(arguments, error);
    if (const char* pdn_path = arguments.value("--pdn")) {
        std::error_code code;
        table.pdn_existed = std::filesystem::exists(path_of(pdn_path), code);
        table.pdn_streamed = is_stream_output(pdn_path);
        if (!open_pdn_collection(pdn_path, table.pdn, error)) return command_error(arguments, "--pdn: " + error, 2);
        table.saving = true;
    }
    if (!load_engine(table.options.engine_path.c_str(), table.engine, error) ||
        (table.options.hash_mb > 0 && !set_engine_hash(table.engine, table.options.hash_mb, error)))
        return usage_error(arguments, error);
    if (!starting_game(arguments, table.options.move_cap, table.game, error))
        return arguments.value("--load") != nullptr ? command_error(arguments, error, 2)
                                                    : usage_error(arguments, error);
    table.engine_name = engine_name(table.engine, "engine");
    if (table.options.level < FULL_LEVEL) table.engine_name += " (level " + std::to_string(table.options.level) + ")";
    table.seed = table.options.seed >= 0 ? static_cast<uint64_t>(table.options.seed) : std::random_device{}();
    const BySide<bool>& human = table.options.human;
    table.from_black = human[BLACK] && !human[WHITE];
    std::printf("%s: White %s, Black %s. Type 'help' for help.\n", table.engine_name.c_str(),
                human[WHITE] ? "human" : "engine", human[BLACK] ? "human" : "engine");
    if (table.pdn_streamed) std::printf("The game goes to %s when it ends.\n", pdn_name(table).c_str());
    else if (table.saving)
        std::printf("The game is added to %s (%d %s there before).\n", table.pdn.path.c_str(), table.pdn.earlier_games,
                    table.pdn.earlier_games == 1 ? "game" : "games");
    std::printf("\n");
    install_interrupt_handler();
    show_position(table);

    bool quit = false;
    while (table.game.outcome == Outcome::ongoing && !quit) {
        Move move;
        const int side = current_position(table.game).side;
        const bool human_turn_now = table.options.human[side];
        if (human_turn_now) {
            const Turn turn = human_turn(table, move);
            quit = turn == Turn::quit;
            if (turn == Turn::changed) {
                show_position(table);
                save_record(table);
            }
            if (turn != Turn::moved) continue;
        } else if (!engine_turn(table, move)) {
            break;
        }
        (human_turn_now ? table.moved_by_human : table.moved_by_engine)[side] = true;
        add_move(table.game, move);
        announce_move(table.game);
        show_position(table);
        save_record(table);
    }

    if (table.game.outcome == Outcome::ongoing) std::printf("Game left unfinished.\n");
    else std::printf("Result %s: %s.\n", outcome_text(table.game.outcome), table.game.reason.c_str());
    save_record(table, true);
    if (table.saved) std::printf("Game saved to %s.\n", pdn_name(table).c_str());
    else if (table.saving && table.game.moves.empty())
        std::printf("No move was played: nothing saved to %s.\n", pdn_name(table).c_str());
    return table.engine_failed ? 1 : 0;
}

constexpr OptionEntry OPTIONS[] = {
    {"--white", "PLAYER", "'human' or 'engine' (default human)"},
    {"--black", "PLAYER", "'human' or 'engine' (default engine)"},
    {"--time", "S",
     "seconds an engine move may use, 0 to 1000000 (default 1); the engine finishes the "
     "iteration under way, so a move often takes two to three times as long"},
    MAX_TIME_OPTION,
    FEN_OPTION,
    {"--load", "FILE", "continue a game of a PDN file, '-' for standard input (not with --fen)"},
    {"--game", "N", "which game of the --load file, 1 for the first (default: the last)"},
    ENGINE_OPTION,
    {"--level", "N",
     "the built-in engine's strength, 1 (a beginner's match) to 8 (the full engine, the default); "
     "a hint is always the full engine's"},
    {"--seed", "N", "the random draws of the levels below 8, 0 to 4294967295 (default: from the clock)"},
    {"--pdn", "FILE",
     "add the game to this PDN file, saved after every move; the games already "
     "in it are kept; a FIFO, a device or '-' (standard output) takes the game at its end"},
    ALGEBRAIC_OPTION,
    MAX_MOVES_OPTION,
    HASH_OPTION,
};

}  // namespace

constexpr const char DETAILS[] =
    "At the prompt type a move or one of: moves, hint, undo, redo, go, flip, board,\n"
    "help, quit. When you play Black alone the board is drawn from Black's side.\n\n"
    "examples:\n"
    "  tavrin play\n"
    "  tavrin play --white engine --black human --time 2 --pdn games.pdn\n"
    "  tavrin play --level 2\n"
    "  tavrin play --load games.pdn --game 2";

const CommandEntry play_command = {.name = "play",
                                   .summary = "play a game on the terminal",
                                   .operands = "",
                                   .min_operands = 0,
                                   .max_operands = 0,
                                   .options = OPTIONS,
                                   .details = DETAILS,
                                   .run = play_main};

}  // namespace tavrin::cli
