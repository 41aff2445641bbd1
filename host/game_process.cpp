/*
 * Turns one match game into text that can leave the process it was played in, and back again. The
 * text is two lines of move times followed by the PDN record, and the receiving side parses the
 * same string twice, once for the record and once for the times. A schedule depends on nothing but
 * the openings and the options, so a worker told a round number rebuilds the list and finds its
 * game there.
 */
#include "host/game_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/builtin.h"
#include "host/worker_process.h"

namespace tavrin::host {
namespace {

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

// Appends to the times already in the game, so it expects a fresh one. A player whose line is
// absent gets no times and no error.
void read_times_lines(const std::string& output, MatchGame& game) {
    for (int player = 0; player < 2; ++player) {
        const size_t start = output.find(TIMES_LINE[player]);
        if (start == std::string::npos) continue;
        const size_t end = output.find('\n', start);
        const std::string line =
            output.substr(start + std::strlen(TIMES_LINE[player]),
                          end == std::string::npos ? std::string::npos : end - start - std::strlen(TIMES_LINE[player]));
        const char* p = line.c_str();
        char* next = nullptr;
        // strtod leaves next equal to p when it finds no further number, which ends the loop: "
        // 0.5000 1.2500" gives two values, an empty rest none.
        for (double value = std::strtod(p, &next); next != p; value = std::strtod(p, &next)) {
            game.move_seconds[player].push_back(value);
            p = next;
        }
    }
}

}  // namespace

// The entries point into `openings`, which must outlive the list. With 3 openings, no game count
// and shard 1 of 2, pairs 0 and 2 are kept, giving rounds 1, 2, 5 and 6.
std::vector<ScheduledGame> schedule_games(const std::vector<Opening>& openings, const MatchOptions& options) {
    std::vector<ScheduledGame> list;
    if (openings.empty()) return list;
    const int games = options.games > 0 ? options.games : 2 * static_cast<int>(openings.size());
    const int shards = std::max(1, options.shards);
    for (int i = 0; i < games; ++i)
        if ((i / 2) % shards == options.shard - 1)
            list.push_back({&openings[(i / 2) % openings.size()], i % 2 == 0, i + 1});
    return list;
}

std::string play_in_game_process(const MatchPlayer players[2], const ScheduledGame& game, const MatchOptions& options) {
    MatchGame played = play_match_game(players, *game.opening, game.first_is_white, options, game.round);
    set_tag(played.record, "Round", std::to_string(game.round));
    return times_lines(played) + write_pdn(played.record, false);
}

bool read_game_process_output(const std::string& output, int move_cap, MatchGame& played, std::string& error) {
    std::vector<GameRecord> records;
    if (!read_pdn(output, move_cap, records, error)) return false;
    played.record = records.front();
    read_times_lines(output, played);
    return true;
}

// Returns 2 when the round is not in the schedule these options give, for instance when it belongs
// to another shard, and 1 when the output could not be written.
int play_game_process(const MatchPlayer players[2], const std::vector<Opening>& openings, const MatchOptions& options,
                      int round, const std::string& output_path) {
    for (const ScheduledGame& game : schedule_games(openings, options)) {
        if (game.round != round) continue;
        return write_worker_output(output_path, play_in_game_process(players, game, options)) ? 0 : 1;
    }
    return 2;
}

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
        // A worker that failed keeps its own error, since its output is then not parsed.
        ok = ok && read_game_process_output(output, options.move_cap, game, error);
        // The game is a local of this call, so the receiver must copy or move out what it keeps.
        ended(index, ok ? &game : nullptr, error);
    };
    const WorkerPoll stopped = [&options](const std::vector<WorkerProcess>&) {
        return builtin::stop_raised(options.stop);
    };
    run_worker_processes(games.size(), static_cast<size_t>(std::max(1, options.concurrency)), job_of, game_ended,
                         options.stop != nullptr ? stopped : WorkerPoll{});
}

}  // namespace tavrin::host
