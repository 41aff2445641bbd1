// tavrin play: a game on the terminal between people and engines.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/board_view.h"
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/option_values.h"
#include "cli/options.h"
#include "host/engine_calls.h"
#include "host/engine_library.h"
#include "host/game.h"
#include "host/move_entry.h"
#include "host/move_stop.h"
#include "host/notation.h"
#include "host/pdn.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

struct PlayOptions {
    bool human[3] = {false, true, false};  // by side: White human, Black engine
    double seconds = 1.0;
    double max_seconds = 0;  // no hard limit
    std::string fen = START_FEN;
    std::string engine_path = "builtin";
    std::string pdn_path;
    std::string load_path;
    bool algebraic = false;
    int move_cap = DEFAULT_MOVE_CAP;
    int hash_mb = 0;  // the engine's own default
};

constexpr const char* USAGE =
    "usage: tavrin play [--white human|engine] [--black human|engine] [--time S]\n"
    "                   [--max-time S] [--fen FEN | --load FILE] [--engine PATH]\n"
    "                   [--pdn FILE] [--algebraic] [--max-moves N] [--hash MB]\n";

constexpr const char* HELP =
    "  Enter a move as squares: c3-d4, a capture c3:e5 (or with its landing\n"
    "  squares c3:e5:g7 when several captures share the two ends), or host\n"
    "  numbers: 22-18, 22x15. Also: 'moves' lists the legal moves, 'board'\n"
    "  draws the board, 'quit' ends the game. Ctrl-C while an engine thinks\n"
    "  makes it move now; a second Ctrl-C quits.\n";

const char* side_name(int side) { return side == WHITE ? "White" : "Black"; }

bool player_option(int argc, char** argv, const char* name, bool& human, std::string& error) {
    std::string text;
    text_option(argc, argv, name, text);
    if (text.empty()) return true;
    if (text != "human" && text != "engine") {
        error = std::string(name) + " is 'human' or 'engine', not '" + text + "'";
        return false;
    }
    human = text == "human";
    return true;
}

bool parse_play_options(int argc, char** argv, PlayOptions& options, std::string& error) {
    if (!check_options("play", argc, argv,
                       {"--white", "--black", "--time", "--max-time", "--fen", "--load",
                        "--engine", "--pdn", "--max-moves", "--hash"},
                       {"--algebraic"}))
        return false;  // the helper has said which argument
    options.algebraic = has_flag(argc, argv, "--algebraic");
    return player_option(argc, argv, "--white", options.human[WHITE], error) &&
           player_option(argc, argv, "--black", options.human[BLACK], error) &&
           seconds_option(argc, argv, "--time", options.seconds, error) &&
           seconds_option(argc, argv, "--max-time", options.max_seconds, error) &&
           count_option(argc, argv, "--max-moves", 0, 100000, options.move_cap, error) &&
           count_option(argc, argv, "--hash", 1, 1 << 20, options.hash_mb, error) &&
           text_option(argc, argv, "--fen", options.fen) &&
           text_option(argc, argv, "--load", options.load_path) &&
           text_option(argc, argv, "--engine", options.engine_path) &&
           text_option(argc, argv, "--pdn", options.pdn_path);
}

bool starting_game(const PlayOptions& options, Game& game, std::string& error) {
    if (options.load_path.empty()) {
        Position start;
        if (!parse_fen(options.fen, start, error)) {
            error = "bad FEN: " + error;
            return false;
        }
        game = new_game(start, options.move_cap);
        return true;
    }
    std::string text;
    std::vector<GameRecord> records;
    if (!read_text_file(options.load_path, text, error) ||
        !read_pdn(text, options.move_cap, records, error))
        return false;
    game = records.front().game;
    std::printf("Loaded %zu moves from %s\n", game.moves.size(), options.load_path.c_str());
    return true;
}

void show_position(const Game& game) {
    const Position& now = current_position(game);
    if (game.moves.empty()) {
        print_board(stdout, now);
    } else {
        const Move& last = game.moves.back();
        print_board(stdout, now, move_from_cell(last), move_to_cell(last));
    }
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

enum class Turn { moved, quit };

Turn human_turn(const Game& game, const EngineLibrary& engine, Move& move) {
    const Position& now = current_position(game);
    for (;;) {
        std::printf("%s to move> ", side_name(now.side));
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line)) {
            std::printf("\n");
            return Turn::quit;
        }
        const size_t start = line.find_first_not_of(" \t\r");
        const std::string word = start == std::string::npos ? "" : line.substr(start, line.find_last_not_of(" \t\r") - start + 1);
        if (word.empty()) continue;
        if (word == "quit" || word == "exit") return Turn::quit;
        if (word == "help" || word == "?") {
            std::printf("%s", HELP);
        } else if (word == "moves") {
            list_legal_moves(now);
        } else if (word == "board") {
            show_position(game);
        } else {
            std::string error;
            if (enter_move(word, now, engine, move, error)) return Turn::moved;
            std::printf("  %s\n", error.c_str());
        }
    }
}

bool engine_turn(Game& game, const EngineLibrary& engine, const PlayOptions& options, Move& move) {
    const Position& now = current_position(game);
    std::printf("%s (engine) thinks...\n", side_name(now.side));
    std::fflush(stdout);
    int stop = 0;
    EngineAnswer answer;
    std::string error;
    bool ok;
    {
        const MoveStop guard(&stop, options.max_seconds);
        const InterruptTarget interrupt(&stop);
        ok = ask_engine(engine, now, options.seconds, &stop, answer, error);
    }
    std::fflush(stdout);
    if (!ok) {
        end_game(game, loss_for(now.side), std::string(side_name(now.side)) + "'s engine: " + error);
        return false;
    }
    move = answer.move;
    return true;
}

void save_record(const Game& game, const PlayOptions& options, const std::string& name) {
    if (options.pdn_path.empty()) return;
    GameRecord record = record_of(game);
    record.white = options.human[WHITE] ? "Human" : name;
    record.black = options.human[BLACK] ? "Human" : name;
    FILE* file = std::fopen(options.pdn_path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tavrin play: cannot write '%s'\n", options.pdn_path.c_str());
        return;
    }
    std::fputs(write_pdn(record, options.algebraic).c_str(), file);
    std::fclose(file);
}

}  // namespace

int play_main(int argc, char** argv) {
    PlayOptions options;
    std::string error;
    EngineLibrary engine;
    Game game;
    if (!parse_play_options(argc, argv, options, error)) {
        if (!error.empty()) std::fprintf(stderr, "tavrin play: %s\n", error.c_str());
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    if (!load_engine(options.engine_path.c_str(), engine, error) ||
        (options.hash_mb > 0 && !set_engine_hash(engine, options.hash_mb, error)) ||
        !starting_game(options, game, error)) {
        std::fprintf(stderr, "tavrin play: %s\n", error.c_str());
        return 2;
    }
    const std::string name = engine_name(engine, "engine");
    std::printf("%s: White %s, Black %s. Type 'help' for help.\n\n", name.c_str(),
                options.human[WHITE] ? "human" : "engine", options.human[BLACK] ? "human" : "engine");
    install_interrupt_handler();
    show_position(game);

    bool quit = false;
    while (game.outcome == Outcome::ongoing && !quit) {
        Move move;
        if (options.human[current_position(game).side]) {
            quit = human_turn(game, engine, move) == Turn::quit;
            if (quit) break;
        } else if (!engine_turn(game, engine, options, move)) {
            break;
        }
        add_move(game, move);
        announce_move(game);
        show_position(game);
        save_record(game, options, name);
    }

    if (game.outcome == Outcome::ongoing)
        std::printf("Game left unfinished.\n");
    else
        std::printf("Result %s: %s.\n", outcome_text(game.outcome), game.reason.c_str());
    save_record(game, options, name);
    return 0;
}

}  // namespace tavrin::cli
