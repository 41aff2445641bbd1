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
#include "host/worker_process.h"

namespace tavrin::host {
namespace {

// Game i (0-based) plays opening i / 2, the first engine White when i is
// even; a shard keeps whole pairs.
std::vector<ScheduledGame> schedule(const std::vector<Opening>& openings, const MatchOptions& options) {
    std::vector<ScheduledGame> list;
    if (openings.empty()) return list;
    const int games = options.games > 0 ? options.games : 2 * static_cast<int>(openings.size());
    const int shards = std::max(1, options.shards);
    for (int i = 0; i < games; ++i)
        if ((i / 2) % shards == options.shard - 1)
            list.push_back({&openings[(i / 2) % openings.size()], i % 2 == 0, i + 1});
    return list;
}

// The child's move times travel ahead of its record as PDN escape lines,
// which a PDN reader skips.
constexpr const char* TIMES_LINE[2] = {"%first-engine-seconds", "%second-engine-seconds"};

std::string times_lines(const MatchGame& game) {
    std::string text;
    for (int player = 0; player < 2; ++player) {
        text += TIMES_LINE[player];
        char number[32];
        for (const double seconds : game.move_seconds[player]) {
            std::snprintf(number, sizeof number, " %.4f", seconds);
            text += number;
        }
        text += "\n";
    }
    return text;
}

void read_times_lines(const std::string& output, MatchGame& game) {
    for (int player = 0; player < 2; ++player) {
        const size_t start = output.find(TIMES_LINE[player]);
        if (start == std::string::npos) continue;
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start + std::strlen(TIMES_LINE[player]),
                                               end == std::string::npos ? std::string::npos
                                                                        : end - start - std::strlen(TIMES_LINE[player]));
        const char* p = line.c_str();
        char* next = nullptr;
        for (double value = std::strtod(p, &next); next != p; value = std::strtod(p, &next)) {
            game.move_seconds[player].push_back(value);
            p = next;
        }
    }
}

std::string duration_text(double seconds) {
    const long s = std::lround(seconds);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ldh%02ldm", s / 3600, s / 60 % 60);
    else if (s >= 60) std::snprintf(text, sizeof text, "%ldm%02lds", s / 60, s % 60);
    else std::snprintf(text, sizeof text, "%lds", s);
    return text;
}

void show_progress(FILE* progress, const MatchResult& result, int done, int total,
                   std::chrono::steady_clock::time_point started) {
    if (progress == nullptr) return;
    const MatchTally tally = tally_games(result.played);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double left = done > 0 ? elapsed / done * (total - done) : 0;
    const double score = tally.wins + 0.5 * tally.draws;
#if defined(_WIN32)
    const bool terminal = _isatty(_fileno(progress));
#else
    const bool terminal = isatty(fileno(progress));
#endif
    std::fprintf(progress, "%sgames %d/%d  +%d =%d -%d  score %.1f/%d  about %s left%s",
                 terminal ? "\r" : "", done, total, tally.wins, tally.draws, tally.losses, score,
                 tally.wins + tally.draws + tally.losses, duration_text(left).c_str(),
                 terminal ? "   " : "\n");
    if (terminal && done == total) std::fprintf(progress, "\n");
    std::fflush(progress);
}

// Called once for each scheduled game as it ends: with the game, or with null
// and the reason it gave no record.
using GameEnded = std::function<void(size_t index, MatchGame* game, const std::string& error)>;

// Each game in a process of its own, up to `concurrency` at a time.
void play_games_in_processes(const MatchPlayer players[2], const std::vector<ScheduledGame>& games,
                             const MatchOptions& options, const GameEnded& ended) {
    const auto job_of = [&](size_t index) {
        const ScheduledGame& game = games[index];
        return WorkerJob{[players, game, &options](const WorkerWrite& write) {
                             write(play_in_game_process(players, game, options));
                         },
                         {options.worker.task_option, std::to_string(game.round)},
                         options.worker.output_option,
                         options.worker.standard_input};
    };
    const WorkerEnded game_ended = [&](size_t index, bool ok, const std::string& output, std::string error) {
        MatchGame game;
        ok = ok && read_game_process_output(output, options.move_cap, game, error);
        ended(index, ok ? &game : nullptr, error);
    };
    run_worker_processes(games.size(), static_cast<size_t>(std::max(1, options.concurrency)), job_of, game_ended);
}

}  // namespace

MatchGame play_match_game(const MatchPlayer players[2], const Opening& opening, bool first_is_white,
                          const MatchOptions& options) {
    MatchGame played;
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
        const auto asked = std::chrono::steady_clock::now();
        {
            const MoveStop guard(&stop, options.max_seconds);
            ok = ask_engine(player.engine, current_position(game), options.seconds, &stop, answer,
                            error);
        }
        const int index = (side == WHITE) == first_is_white ? 0 : 1;
        played.move_seconds[index].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        if (!ok) {
            end_game(game, loss_for(side), player.name + ": " + error);
            break;
        }
        add_move(game, answer.move);
    }
    played.record = record_of(game);
    set_tag(played.record, "Event", "Tavrin match");
    set_tag(played.record, "White", white.name);
    set_tag(played.record, "Black", black.name);
    return played;
}

std::string play_in_game_process(const MatchPlayer players[2], const ScheduledGame& game,
                                 const MatchOptions& options) {
    MatchGame played = play_match_game(players, *game.opening, game.first_is_white, options);
    set_tag(played.record, "Round", std::to_string(game.round));
    return times_lines(played) + write_pdn(played.record, false);
}

bool read_game_process_output(const std::string& output, int move_cap, MatchGame& played,
                              std::string& error) {
    std::vector<GameRecord> records;
    if (!read_pdn(output, move_cap, records, error)) return false;
    played.record = records.front();
    read_times_lines(output, played);
    return true;
}

int play_game_process(const MatchPlayer players[2], const std::vector<Opening>& openings,
                      const MatchOptions& options, int round, const std::string& output_path) {
    for (const ScheduledGame& game : schedule(openings, options)) {
        if (game.round != round) continue;
        return write_worker_output(output_path, play_in_game_process(players, game, options)) ? 0 : 1;
    }
    return 2;
}

MatchResult run_match(const MatchPlayer players[2], const std::vector<Opening>& openings,
                      const MatchOptions& options, FILE* progress,
                      const std::function<void(const MatchResult&)>& finished) {
    const std::vector<ScheduledGame> games = schedule(openings, options);
    const int total = static_cast<int>(games.size());
    const auto started = std::chrono::steady_clock::now();
    MatchResult result;
    result.scheduled = total;
    int done = 0;
    const GameEnded ended = [&](size_t index, MatchGame* game, const std::string& error) {
        if (game == nullptr) {
            ++result.failed;
            if (progress != nullptr)
                std::fprintf(progress, "\ngame %d gave no result: %s\n", games[index].round, error.c_str());
        } else {
            // Kept in schedule order, whatever order the games end in.
            size_t at = 0;
            while (at < result.played.size() && result.played[at].round < games[index].round) ++at;
            const auto offset = static_cast<std::ptrdiff_t>(at);
            result.played.insert(result.played.begin() + offset,
                                 {games[index].round, games[index].first_is_white, record_outcome(game->record)});
            result.games.insert(result.games.begin() + offset, std::move(game->record));
            for (int player = 0; player < 2; ++player)
                result.move_seconds[player].insert(result.move_seconds[player].end(),
                                                   game->move_seconds[player].begin(),
                                                   game->move_seconds[player].end());
            if (finished) finished(result);
        }
        show_progress(progress, result, ++done, total, started);
    };
    play_games_in_processes(players, games, options, ended);
    return result;
}

MoveTimes summarize_move_times(std::vector<double> seconds) {
    MoveTimes times;
    times.moves = seconds.size();
    if (seconds.empty()) return times;
    std::sort(seconds.begin(), seconds.end());
    times.longest = seconds.back();
    const size_t middle = seconds.size() / 2;
    times.median = seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    return times;
}

}  // namespace tavrin::host
