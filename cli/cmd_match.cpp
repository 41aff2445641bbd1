// tavrin match: two engines play each opening twice with the colours swapped.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/option_values.h"
#include "cli/options.h"
#include "host/engine_calls.h"
#include "host/game_process.h"
#include "host/match.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

constexpr const char* USAGE =
    "usage: tavrin match [--engine A] [--engine B] [--games N] [--time S]\n"
    "                    [--max-time S] [--openings FILE] [--hash MB]\n"
    "                    [--concurrency N] [--pdn FILE] [--algebraic] [--max-moves N]\n"
    "  An engine is 'builtin' (the default) or the path of a library.\n";

struct MatchCommand {
    std::vector<std::string> engine_paths;
    std::string openings_path;
    std::string pdn_path;
    bool algebraic = false;
    int hash_mb = 0;
    MatchOptions options;
};

bool parse_match_options(int argc, char** argv, MatchCommand& command, std::string& error) {
    if (!check_options("match", argc, argv,
                       {"--engine", "--games", "--time", "--max-time", "--max-moves",
                        "--concurrency", "--hash", "--openings", "--pdn", GAME_PROCESS_OPTION,
                        GAME_RECORD_OPTION},
                       {"--algebraic"}))
        return false;  // the helper has said which argument
    for (int i = 0; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--engine") == 0) command.engine_paths.push_back(argv[++i]);
    if (command.engine_paths.size() > 2) {
        error = "a match has two engines";
        return false;
    }
    while (command.engine_paths.size() < 2) command.engine_paths.push_back("builtin");
    command.algebraic = has_flag(argc, argv, "--algebraic");
    MatchOptions& options = command.options;
    return count_option(argc, argv, "--games", 1, 1000000, options.games, error) &&
           seconds_option(argc, argv, "--time", options.seconds, error) &&
           seconds_option(argc, argv, "--max-time", options.max_seconds, error) &&
           count_option(argc, argv, "--max-moves", 0, 100000, options.move_cap, error) &&
           count_option(argc, argv, "--concurrency", 1, 64, options.concurrency, error) &&
           count_option(argc, argv, "--hash", 1, 1 << 20, command.hash_mb, error) &&
           text_option(argc, argv, "--openings", command.openings_path) &&
           text_option(argc, argv, "--pdn", command.pdn_path);
}

bool prepare_player(const std::string& path, int hash_mb, MatchPlayer& player, std::string& error) {
    if (!load_engine(path.c_str(), player.engine, error)) return false;
    if (hash_mb > 0 && !set_engine_hash(player.engine, hash_mb, error)) return false;
    player.name = engine_name(player.engine, "engine") + " (" + path + ")";
    return true;
}

bool match_openings(const MatchCommand& command, std::vector<Opening>& openings, std::string& error) {
    if (command.openings_path.empty()) {
        openings = builtin_openings();
        if (openings.empty()) error = "the built-in openings are empty: the engine generates no moves";
        return !openings.empty();
    }
    std::string text;
    return read_text_file(command.openings_path, text, error) &&
           read_openings(text, openings, error);
}

bool write_games(const std::string& path, const MatchResult& result, bool algebraic) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    for (const GameRecord& record : result.games) std::fputs(write_pdn(record, algebraic).c_str(), file);
    return std::fclose(file) == 0;
}

}  // namespace

int match_main(int argc, char** argv) {
    MatchCommand command;
    MatchPlayer players[2];
    std::vector<Opening> openings;
    std::string error;
    if (!parse_match_options(argc, argv, command, error)) {
        if (!error.empty()) std::fprintf(stderr, "tavrin match: %s\n", error.c_str());
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    if (!prepare_player(command.engine_paths[0], command.hash_mb, players[0], error) ||
        !prepare_player(command.engine_paths[1], command.hash_mb, players[1], error) ||
        !match_openings(command, openings, error)) {
        std::fprintf(stderr, "tavrin match: %s\n", error.c_str());
        return 2;
    }
    // A Windows match starts this program again for each game (game_process.h).
    if (const char* number = option_value(argc, argv, GAME_PROCESS_OPTION)) {
        const char* record_path = option_value(argc, argv, GAME_RECORD_OPTION);
        int64_t parsed = 0;
        if (record_path == nullptr || !parse_int(number, 1, 1000000, parsed)) return 2;
        return play_game_process(players, openings, command.options, static_cast<int>(parsed), record_path);
    }
    const int games = command.options.games > 0 ? command.options.games
                                                : 2 * static_cast<int>(openings.size());
    std::printf("%s vs %s: %d games, %zu openings, %g s a move\n", players[0].name.c_str(),
                players[1].name.c_str(), games, openings.size(), command.options.seconds);
    const MatchResult result = run_match(players, openings, command.options, stdout);

    const int played = result.wins + result.draws + result.losses;
    std::printf("\n%s: +%d =%d -%d, score %.1f/%d", players[0].name.c_str(), result.wins,
                result.draws, result.losses, result.wins + 0.5 * result.draws, played);
    if (played > 0) std::printf(" (%.1f%%)", 100.0 * (result.wins + 0.5 * result.draws) / played);
    std::printf("\n");
    const EloEstimate elo = elo_estimate(result.wins, result.draws, result.losses);
    if (elo.bounded)
        std::printf("Elo difference: %+.1f +/- %.1f (95%%)\n", elo.difference + 0.0, elo.margin);
    else
        std::printf("Elo difference: no finite estimate (every game went one way)\n");
    if (result.failed > 0) std::printf("%d games gave no result\n", result.failed);
    if (!command.pdn_path.empty()) {
        if (!write_games(command.pdn_path, result, command.algebraic)) {
            std::fprintf(stderr, "tavrin match: cannot write '%s'\n", command.pdn_path.c_str());
            return 1;
        }
        std::printf("Games written to %s\n", command.pdn_path.c_str());
    }
    return result.failed > 0 ? 1 : 0;
}

}  // namespace tavrin::cli
