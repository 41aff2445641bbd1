/*
 * Plays an engine against itself and checks each of its moves against the host's own move rules.
 * soak_games draws an opening with random_opening, then hands the game's current position to
 * play_checked_move until the game has an outcome, a fault is found or the stop flag is raised. A
 * move enters the game only after it has passed. One random generator runs through the whole run,
 * so the opening of a later game depends on the draws made for those before it.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "board/square_numbers.h"
#include "cli/soak.h"
#include "engine/builtin.h"
#include "host/engine_calls.h"
#include "host/game.h"
#include "host/move_stop.h"
#include "host/notation.h"
#include "host/position_text.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The buffer proper, followed by STATUS_GUARD extra bytes that belong to the test. GUARD is not
// zero, so the fill can't pass for the text's terminator either.
constexpr int STATUS_SIZE = TAVRIN_STATUS_MAX + 1;
constexpr int STATUS_GUARD = 64;
constexpr unsigned char GUARD = 0xA5;

// Values on the squares the engine must never touch.
constexpr int unplayable_marker(int x, int y) { return -1000 - 8 * x - y; }

bool is_host_value(int value) {
    return value == 0 || value == WHITE_MAN || value == BLACK_MAN || value == WHITE_KING || value == BLACK_KING;
}

}  // namespace

std::string play_checked_move(const EngineLibrary& engine, double seconds, const Position& position, Move& played,
                              double max_seconds) {
    MoveList list;
    const int count = legal_moves(position, list);
    if (count == 0) return "no legal move to play";
    int host[8][8];
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) host[x][y] = unplayable_marker(x, y);
    // Must follow the markers: it puts the pieces on the playable squares, and the check after the
    // move expects the markers still on the others.
    board_to_host(position.board, host);
    int host_before[8][8];
    std::memcpy(host_before, host, sizeof host);
    HostMove record;
    // Filled with a junk pattern, so that a capture count the engine leaves unwritten can't pass
    // for a real one.
    std::memset(&record, 0x5C, sizeof record);
    char status[STATUS_SIZE + STATUS_GUARD];
    std::memset(status, GUARD, sizeof status);
    int stop = 0;
    int result;
    {
        // The inner scope destroys the limit as soon as getmove returns, before `stop` is read
        // below.
        const MoveStop limit(&stop, max_seconds);
        result = engine.getmove(host, position.side, seconds, status, &stop, 0, 0, &record);
    }

    if (result < 1 || result > 3) return "getmove returned " + std::to_string(result);
    for (int i = STATUS_SIZE; i < STATUS_SIZE + STATUS_GUARD; ++i)
        if (static_cast<unsigned char>(status[i]) != GUARD) return "the status text ran past its buffer";
    // Comes before the comparisons and messages below, which read `status` as a terminated string.
    if (std::memchr(status, '\0', STATUS_SIZE) == nullptr) return "the status text has no end";
    // A move stopped at the hard limit ends on its "[interrupted]" line.
    const char* last_line = stop != 0 ? "[interrupted]" : "[done]";
    // "[done]" is accepted even with `stop` raised, as the limit may strike when the engine has
    // already finished.
    if (std::strncmp(status, last_line, std::strlen(last_line)) != 0 && std::strncmp(status, "[done]", 6) != 0)
        return std::string("unexpected status: ") + status;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            // Squares with x + y odd are not playable. Each has its own marker, -1008 for (1, 0)
            // and -1001 for (0, 1), so even a value copied from one to another shows.
            if ((x + y) % 2 != 0 && host[x][y] != unplayable_marker(x, y))
                return "a square that is not playable was written";
            if ((x + y) % 2 == 0 && !is_host_value(host[x][y]))
                return "the board handed back holds the value " + std::to_string(host[x][y]);
        }

    const Board after = board_from_host(host);
    const Move* move = find_played_move(position, list, count, after, record);
    if (move == nullptr) return "the board and record handed back match no legal move";
    const int white_before = count_pieces(position.board, WHITE), black_before = count_pieces(position.board, BLACK);
    const int white_after = count_pieces(after, WHITE), black_after = count_pieces(after, BLACK);
    if (white_after > white_before || black_after > black_before) return "a side gained a piece";
    // Counted over both sides: 12 and 12 pieces before, 12 and 10 after, ask for a capture count
    // of 2.
    if (record.capture_count != white_before + black_before - white_after - black_after)
        return "the record's capture count differs from the pieces removed";

    const int from = cell_to_square(move_from_cell(*move)), to = cell_to_square(move_to_cell(*move));
    HostMove checked;
    if (engine.islegal(host_before, position.side, from, to, &checked) != 1)
        return "islegal refuses the move played, " + move_text(*move, false);
    if (std::memcmp(&checked.from_square, &record.from_square, sizeof record.from_square) != 0 ||
        std::memcmp(&checked.to_square, &record.to_square, sizeof record.to_square) != 0)
        return "islegal reports other squares for " + move_text(*move, false);
    // Puts the old position back over the engine's move, the markers being intact, so `host`
    // equals what host_before held before islegal was given it.
    board_to_host(position.board, host);
    if (std::memcmp(host, host_before, sizeof host) != 0) return "islegal changed the host's board";
    // Set only here, so after a fault the caller's move is as it was.
    played = *move;
    return {};
}

Position random_opening(std::mt19937& random, int max_plies) {
    Position position;
    std::string error;
    parse_fen(START_FEN, position, error);
    // From 0 to max_plies inclusive: a max_plies of 4 takes the remainder by 5. It must not be
    // negative. The remainder of mt19937's output gives the same opening with every standard
    // library, which the standard distributions don't promise.
    const int plies = static_cast<int>(random() % (max_plies + 1));
    for (int i = 0; i < plies; ++i) {
        MoveList list;
        const int count = legal_moves(position, list);
        if (count == 0) break;
        position = play_move(position, list[random() % count]);
    }
    return position;
}

int soak_games(const EngineLibrary& engine, const SoakGames& options, FILE* out) {
    std::mt19937 random(options.seed);
    long plies = 0, captures = 0;
    std::map<std::string, long> endings;
    const auto start = std::chrono::steady_clock::now();
    long finished = 0;
    for (long number = 1; number <= options.games && !builtin::stop_raised(options.stop); ++number) {
        if (options.progress != nullptr) {
            std::fprintf(options.progress, "\rsoak: game %ld of %ld, %ld moves checked", number, options.games, plies);
            std::fflush(options.progress);
        }
        // Turns the cap in plies into moves by each side, rounded up: 150 gives 75, 151 gives 76.
        Game game = new_game(random_opening(random, options.max_opening_plies), (options.max_plies + 1) / 2);
        while (game.outcome == Outcome::ongoing && !builtin::stop_raised(options.stop)) {
            // Fetched afresh for each ply and not used after add_move, which changes the current
            // position.
            const Position& position = current_position(game);
            Move played;
            const std::string fault = play_checked_move(engine, options.seconds, position, played, options.max_seconds);
            if (!fault.empty()) {
                // The ply is the number of moves already in the game, so the first one is ply 0.
                // The opening's position is given too, so the game can be followed without
                // replaying the earlier ones.
                std::fprintf(out, "soak: game %ld of seed %u, ply %zu: %s\nposition: %s\nfrom the opening: %s\n",
                             number, options.seed, game.moves.size(), fault.c_str(), to_fen(position).c_str(),
                             to_fen(game.positions.front()).c_str());
                return 1;
            }
            ++plies;
            if (capture_count(played) > 0) ++captures;
            add_move(game, played);
        }
        if (game.outcome == Outcome::ongoing) break;  // stopped in the middle of this game
        ++finished;
        // The map merges equal endings and lists them in alphabetical order.
        ++endings[std::string(outcome_text(game.outcome)) + ": " + game.reason];
    }
    if (options.progress != nullptr) std::fprintf(options.progress, "\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Judged by the games finished, not by the flag: a stop raised once the last game is over
    // still counts as a complete run.
    const bool stopped = finished < options.games;
    if (stopped)
        std::fprintf(out,
                     "soak: stopped in game %ld of %ld: %ld games of seed %u finished, %ld moves checked (%ld "
                     "captures) in %.1f s, no fault found\n",
                     finished + 1, options.games, finished, options.seed, plies, captures, seconds);
    else
        std::fprintf(out, "soak: %ld games of seed %u, %ld moves checked (%ld captures) in %.1f s\n", finished,
                     options.seed, plies, captures, seconds);
    for (const auto& [ending, games] : endings) std::fprintf(out, "  %6ld  %s\n", games, ending.c_str());
    return stopped ? 130 : 0;
}

}  // namespace tavrin::cli
