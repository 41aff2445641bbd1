/*
 * Plays a match between two players and gathers the results. run_match hands the schedule to
 * worker processes and files each game that comes back into one MatchResult, while play_match_game
 * is the loop that plays a single game, asking the side to move until there is an outcome. When an
 * endgame database is open, it is probed before the first move and again after each move played,
 * and may end the game early. Progress is printed from the same callback that files the results.
 */
#include "host/match.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "board/legal_moves.h"
#include "engine/builtin.h"
#include "host/draw_rules.h"
#include "host/engine_calls.h"
#include "host/game_process.h"
#include "host/move_stop.h"

namespace tavrin::host {
namespace {

// Rounds to whole seconds before choosing the unit, so 59.6 becomes "1m00s" and not "60s". 3725
// seconds give "1h02m", the odd seconds dropped.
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
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Wall time per finished game times the games left, so games run side by side are already
    // accounted for: 10 of 40 done in 300 seconds leaves 30 * 30 = 900, shown as "15m00s".
    const double left = done > 0 ? elapsed / done * (total - done) : 0;
    const double score = tally.wins + 0.5 * tally.draws;
#if defined(_WIN32)
    const bool terminal = _isatty(_fileno(progress));
#else
    const bool terminal = isatty(fileno(progress));
#endif
    // On a terminal the line is redrawn in place, and the trailing blanks cover the end of a
    // slightly longer one before it. Elsewhere each update is a line of its own. The score is out
    // of the games that gave a result, so it can lag behind the count of games done.
    std::fprintf(progress, "%sgames %d/%d  +%d =%d -%d  score %.1f/%d  about %s left%s", terminal ? "\r" : "", done,
                 total, tally.wins, tally.draws, tally.losses, score, tally.wins + tally.draws + tally.losses,
                 duration_text(left).c_str(), terminal ? "   " : "\n");
    if (terminal && done == total) std::fprintf(progress, "\n");
    std::fflush(progress);
}

// A player's move: an engine's through its getmove at the full level, the
// level chooser's below it, or a random one.
bool player_move(const MatchPlayer& player, const Position& position, const MatchOptions& options, int* stop,
                 uint64_t seed, Move& move, std::string& error) {
    // A random player ignores its level and the time budget; the seed alone decides its move.
    if (player.random || player.level < FULL_LEVEL) {
        LevelRequest request;
        request.level = player.level;
        request.seconds = options.seconds;
        request.stop = stop;
        request.seed = seed;
        LevelMove chosen;
        const bool moved =
            player.random ? random_move(position, seed, move) : choose_level_move(position, request, chosen);
        if (!moved) error = "no legal move to choose";
        else if (!player.random) move = chosen.move;
        return moved;
    }
    EngineAnswer answer;
    if (!ask_engine(player.engine, position, options.seconds, stop, answer, error)) return false;
    move = answer.move;
    return true;
}

}  // namespace

// Returns true only when this call ended the game. `comment` is written in that case alone, which
// lets play_match_game take a non-empty text as the sign of an adjudication. A failed probe just
// lets the game go on.
bool adjudicate_by_database(egdb::Database& database, Game& game, std::string& comment) {
    const Position& position = current_position(game);
    if (game.outcome != Outcome::ongoing ||
        count_pieces(position.board, WHITE) + count_pieces(position.board, BLACK) > database.pieces())
        return false;
    egdb::Value value = egdb::DRAW;
    std::string error;
    if (!database.probe(sets_of_board(position.board), position.side, value, error)) return false;
    // The value found is checked against the draw rules first; if one of them applies to this
    // position, the game is not ended here.
    if (draw_rule_check(position, value).rule != Ending::none) return false;
    // The value is seen from the side to move: with White to move and a win found, the result is a
    // loss for Black.
    const Outcome outcome = value == egdb::DRAW   ? Outcome::draw
                            : egdb::is_win(value) ? loss_for(opponent(position.side))
                                                  : loss_for(position.side);
    comment = "endgame database: " + egdb::value_words(value, position.side);
    end_game(game, outcome, std::string(ADJUDICATED_TERMINATION) + ": " + egdb::value_words(value, position.side));
    return true;
}

// Matches the start of the tag only, because end_game was given the database's verdict after that
// prefix.
int count_adjudicated(const std::vector<GameRecord>& records) {
    return static_cast<int>(std::count_if(records.begin(), records.end(), [](const GameRecord& record) {
        return tag_text(record, "Termination").starts_with(ADJUDICATED_TERMINATION) &&
               record_outcome(record) != Outcome::ongoing;
    }));
}

MatchGame play_match_game(const MatchPlayer players[2], const Opening& opening, bool first_is_white,
                          const MatchOptions& options, int round) {
    MatchGame played;
    Game game = new_game(opening.start, options.move_cap);
    // Opening moves that follow the end of the game are dropped.
    for (const Move& move : opening.moves)
        if (game.outcome == Outcome::ongoing) add_move(game, move);
    const MatchPlayer& white = players[first_is_white ? 0 : 1];
    const MatchPlayer& black = players[first_is_white ? 1 : 0];
    int stop = 0;
    // Each game opens the database itself: a game process reads its files
    // through handles of its own.
    std::unique_ptr<egdb::Database> database;
    if (!options.adjudicate_folder.empty()) {
        std::string error;
        database = egdb::open_database(options.adjudicate_folder, error);
    }
    std::string adjudicated;
    // An opening may already lead to a position small enough for the database, and then no player
    // is asked for a move.
    if (database != nullptr) adjudicate_by_database(*database, game, adjudicated);
    while (game.outcome == Outcome::ongoing) {
        const int side = current_position(game).side;
        const MatchPlayer& player = side == WHITE ? white : black;
        Move move{};
        std::string error;
        bool ok;
        // Built from the round and the number of moves so far, so a game draws the same numbers
        // whichever process or shard plays it.
        const uint64_t seed = move_seed(options.seed, static_cast<uint64_t>(round), game.moves.size());
        const auto asked = std::chrono::steady_clock::now();
        {
            // The inner block limits the guard to this one request; it is gone before the move is
            // added or the database probed.
            const MoveStop guard(&stop, options.max_seconds);
            ok = player_move(player, current_position(game), options, &stop, seed, move, error);
        }
        // Times are kept by engine, not by colour: with Black to move and the first engine playing
        // Black, both sides of the comparison are false, which gives index 0.
        const int index = (side == WHITE) == first_is_white ? 0 : 1;
        played.move_seconds[index].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        if (!ok) {
            // A player that gives no move loses the game, with the reason in its termination. The
            // time it spent has been recorded by then.
            end_game(game, loss_for(side), player.name + ": " + error);
            break;
        }
        add_move(game, move);
        if (database != nullptr) adjudicate_by_database(*database, game, adjudicated);
    }
    played.record = record_of(game);
    // The note goes on the last move. A game without moves has none to carry it, and size() - 1
    // would wrap around, so the record itself takes the comment.
    if (!adjudicated.empty()) {
        if (game.moves.empty()) played.record.comments.push_back(adjudicated);
        else note_of(played.record, game.moves.size() - 1).comments.push_back(adjudicated);
    }
    set_tag(played.record, "Event", "Tavrin match");
    set_tag(played.record, "White", white.name);
    set_tag(played.record, "Black", black.name);
    return played;
}

// `finished` may be empty; otherwise it sees the partial result after each game filed.
MatchResult run_match(const MatchPlayer players[2], const std::vector<Opening>& openings, const MatchOptions& options,
                      FILE* progress, const std::function<void(const MatchResult&)>& finished) {
    const std::vector<ScheduledGame> games = schedule_games(openings, options);
    const int total = static_cast<int>(games.size());
    const auto started = std::chrono::steady_clock::now();
    MatchResult result;
    result.scheduled = total;
    int done = 0;
    const GameEnded ended = [&](size_t index, MatchGame* game, const std::string& error) {
        // Leaves before the count of done games goes up, so a game cut short shows neither as
        // failed nor as done. One that still came back with a record is filed as usual.
        if (game == nullptr && builtin::stop_raised(options.stop)) {
            result.stopped = true;  // a game the stop cut short is no failure
            return;
        }
        if (game == nullptr) {
            ++result.failed;
            if (progress != nullptr)
                std::fprintf(progress, "\ngame %d gave no result: %s\n", games[index].round, error.c_str());
        } else {
            // Kept in schedule order, whatever order the games end in.
            size_t at = 0;
            while (at < result.played.size() && result.played[at].round < games[index].round) ++at;
            const auto offset = static_cast<std::ptrdiff_t>(at);
            // Both lists take the new game at the same offset, so that entry i of each is the same
            // game. Rounds ending in the order 5, 1, 3 are stored as 1, 3, 5. The outcome must be
            // read here, before the record is moved away below.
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

// Takes its own copy because it sorts. No times give the default values with a count of 0.
MoveTimes summarize_move_times(std::vector<double> seconds) {
    MoveTimes times;
    times.moves = seconds.size();
    if (seconds.empty()) return times;
    std::sort(seconds.begin(), seconds.end());
    times.longest = seconds.back();
    const size_t middle = seconds.size() / 2;
    // An even count takes the mean of the two middle values: 1, 2, 4, 10 gives (2 + 4) / 2 = 3.
    times.median = seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
    return times;
}

}  // namespace tavrin::host
