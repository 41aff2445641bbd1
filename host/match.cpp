#include "host/match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host/engine_calls.h"
#include "host/game_process.h"
#include "host/move_stop.h"

namespace tavrin::host {
namespace {

std::vector<ScheduledGame> schedule(const std::vector<Opening>& openings, int games) {
    std::vector<ScheduledGame> list;
    if (openings.empty()) return list;
    if (games <= 0) games = 2 * static_cast<int>(openings.size());
    for (int i = 0; i < games; ++i)
        list.push_back({&openings[(i / 2) % openings.size()], i % 2 == 0, i + 1});
    return list;
}

double elo_of_fraction(double score) { return -400.0 * std::log10(1.0 / score - 1.0); }

std::string duration_text(double seconds) {
    const long s = std::lround(seconds);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else if (s >= 60) std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%lds", s);
    return text;
}

void count_result(MatchResult& result, const GameRecord& record, bool first_is_white) {
    if (record.result == Outcome::draw || record.result == Outcome::ongoing) {
        ++result.draws;
        return;
    }
    const bool white_won = record.result == Outcome::white_wins;
    if (white_won == first_is_white) ++result.wins;
    else ++result.losses;
}

void show_progress(FILE* progress, const MatchResult& result, int done, int total,
                   std::chrono::steady_clock::time_point started) {
    if (progress == nullptr) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double left = done > 0 ? elapsed / done * (total - done) : 0;
    const double score = result.wins + 0.5 * result.draws;
#if defined(_WIN32)
    const bool terminal = _isatty(_fileno(progress));
#else
    const bool terminal = isatty(fileno(progress));
#endif
    std::fprintf(progress, "%sgames %d/%d  +%d =%d -%d  score %.1f/%d  about %s left%s",
                 terminal ? "\r" : "", done, total, result.wins, result.draws, result.losses, score,
                 result.wins + result.draws + result.losses, duration_text(left).c_str(),
                 terminal ? "   " : "\n");
    if (terminal && done == total) std::fprintf(progress, "\n");
    std::fflush(progress);
}

}  // namespace

GameRecord play_match_game(const MatchPlayer players[2], const Opening& opening,
                           bool first_is_white, const MatchOptions& options) {
    Game game = new_game(opening.start, options.move_cap);
    for (const Move& move : opening.moves)
        if (game.outcome == Outcome::ongoing) add_move(game, move);
    const MatchPlayer& white = players[first_is_white ? 0 : 1];
    const MatchPlayer& black = players[first_is_white ? 1 : 0];
    int stop = 0;
    while (game.outcome == Outcome::ongoing) {
        const int side = current_position(game).side;
        const MatchPlayer& player = side == WHITE ? white : black;
        EngineAnswer answer;
        std::string error;
        bool ok;
        {
            const MoveStop guard(&stop, options.max_seconds);
            ok = ask_engine(player.engine, current_position(game), options.seconds, &stop, answer,
                            error);
        }
        if (!ok) {
            end_game(game, loss_for(side), player.name + ": " + error);
            break;
        }
        add_move(game, answer.move);
    }
    GameRecord record = record_of(game);
    record.event = "Tavrin match";
    record.white = white.name;
    record.black = black.name;
    return record;
}

GameRecord play_scheduled_game(const MatchPlayer players[2], const ScheduledGame& game,
                               const MatchOptions& options) {
    GameRecord record = play_match_game(players, *game.opening, game.first_is_white, options);
    record.round = std::to_string(game.round);
    return record;
}

int play_game_process(const MatchPlayer players[2], const std::vector<Opening>& openings,
                      const MatchOptions& options, int number, const std::string& record_path) {
    const std::vector<ScheduledGame> games = schedule(openings, options.games);
    if (number < 1 || number > static_cast<int>(games.size())) return 2;
    const std::string text = write_pdn(play_scheduled_game(players, games[number - 1], options), false);
    // Binary: the parent reads the record back byte for byte.
    FILE* file = std::fopen(record_path.c_str(), "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}

MatchResult run_match(const MatchPlayer players[2], const std::vector<Opening>& openings,
                      const MatchOptions& options, FILE* progress) {
    const std::vector<ScheduledGame> games = schedule(openings, options.games);
    const int total = static_cast<int>(games.size());
    const auto started = std::chrono::steady_clock::now();
    MatchResult result;
    std::vector<GameRecord> records(games.size());
    std::vector<bool> played(games.size(), false);
    int done = 0;
    const auto record_game = [&](size_t index, GameRecord record) {
        count_result(result, record, games[index].first_is_white);
        records[index] = std::move(record);
        played[index] = true;
    };
    std::vector<GameProcess> running;
    size_t next = 0;
    const size_t slots = static_cast<size_t>(std::max(1, options.concurrency));
    while (next < games.size() || !running.empty()) {
        while (next < games.size() && running.size() < slots) {
            GameProcess game;
            if (!start_game_process(players, games[next], options, next, game)) {
                if (progress != nullptr) std::fprintf(progress, "game %d: cannot start a process\n", games[next].round);
                ++result.failed;
                ++done;
            } else {
                running.push_back(std::move(game));
            }
            ++next;
        }
        if (running.empty()) continue;
        const size_t finished = wait_for_game_process(running);
        GameRecord record;
        std::string error;
        if (finish_game_process(running[finished], options.move_cap, record, error)) {
            record_game(running[finished].index, std::move(record));
        } else {
            ++result.failed;
            if (progress != nullptr)
                std::fprintf(progress, "\ngame %d gave no result: %s\n",
                             games[running[finished].index].round, error.c_str());
        }
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(finished));
        show_progress(progress, result, ++done, total, started);
    }
    for (size_t i = 0; i < games.size(); ++i)
        if (played[i]) result.games.push_back(std::move(records[i]));
    return result;
}

EloEstimate elo_estimate(int wins, int draws, int losses) {
    const int games = wins + draws + losses;
    if (games == 0 || wins + draws == 0 || losses + draws == 0) return {0, 0, false};
    const double score = (wins + 0.5 * draws) / games;
    const double variance = (wins * std::pow(1 - score, 2) + draws * std::pow(0.5 - score, 2) +
                             losses * std::pow(score, 2)) / games;
    const double spread = 1.959964 * std::sqrt(variance / games);
    // An interval reaching 0 or 1 has no finite Elo bound: it is cut just inside.
    const double low = std::max(score - spread, 1e-6);
    const double high = std::min(score + spread, 1 - 1e-6);
    return {elo_of_fraction(score), (elo_of_fraction(high) - elo_of_fraction(low)) / 2, true};
}

}  // namespace tavrin::host
