/*
 * Plays an engine against itself through its exported calls and checks each move it hands back.
 * soak_games starts each game from a random opening and loops until a side cannot move, a position
 * occurs for the third time or the ply cap is reached. play_checked_move asks for one move, tests
 * the buffers, board and record against the program's own move generator, and advances the
 * position only if all agree. The first fault ends the whole run.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "board/make_move.h"
#include "engine/host_exchange.h"
#include "move_check.h"
#include "move_text.h"
#include "position_text.h"
#include "soak.h"

namespace tavrin::cli {
namespace {

// The status buffer has STATUS_SIZE bytes for the engine and STATUS_GUARD more behind them, which
// must still hold GUARD after the call.
constexpr int STATUS_SIZE = TAVRIN_STATUS_MAX + 1;
constexpr int STATUS_GUARD = 64;
constexpr unsigned char GUARD = 0xA5;

// Values on the squares the engine must never touch.
constexpr int unplayable_marker(int x, int y) { return -1000 - 8 * x - y; }

// Totals over the whole run, not one game; each finished game adds to exactly one of the four
// results.
struct Tally {
    long plies = 0;
    long captures = 0;
    long white_wins = 0, black_wins = 0, repetitions = 0, ply_caps = 0;
};

}  // namespace

// Returns an empty string when the move passes every check, otherwise the first fault found. On a
// fault the position stays as it was.
std::string play_checked_move(const EngineLibrary& engine, double seconds, Position& position) {
    MoveList list;
    const int count = legal_moves(position.board, position.side, list);
    if (count == 0) return "no legal move to play";
    int host[8][8];
    // Each square gets its own marker, for example -1010 for x 1, y 2, so even two swapped markers
    // would show. The position is laid over them afterwards.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) host[x][y] = unplayable_marker(x, y);
    board_to_host(position.board, host);
    int host_before[8][8];
    std::memcpy(host_before, host, sizeof host);
    HostMove record;
    // A non-zero fill keeps an unwritten record from passing for one with zero squares and no
    // captures.
    std::memset(&record, 0x5C, sizeof record);
    char status[STATUS_SIZE + STATUS_GUARD];
    std::memset(status, GUARD, sizeof status);
    int stop = 0;

    const int result = engine.getmove(host, position.side, seconds, status, &stop, 0, 0, &record);

    if (result < 1 || result > 3) return "getmove returned " + std::to_string(result);
    for (int i = STATUS_SIZE; i < STATUS_SIZE + STATUS_GUARD; ++i)
        if (static_cast<unsigned char>(status[i]) != GUARD) return "the status text ran past its buffer";
    // The buffer was filled with a non-zero byte, so a terminator found here was written during
    // the call. This must precede the comparison and message below, which read status as a C
    // string.
    if (std::memchr(status, '\0', STATUS_SIZE) == nullptr) return "the status text has no end";
    if (std::strncmp(status, "[done]", 6) != 0) return std::string("unexpected status: ") + status;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            const int value = host[x][y];
            // Squares whose coordinates add up to an odd number are not playable and must keep
            // their markers; the others may hold only empty, a man or a king.
            if ((x + y) % 2 != 0) {
                if (value != unplayable_marker(x, y)) return "a square that is not playable was written";
            } else if (value != 0 && value != WHITE_MAN && value != BLACK_MAN && value != WHITE_KING &&
                       value != BLACK_KING) {
                return "the board handed back holds the value " + std::to_string(value);
            }
        }

    const Board after = board_from_host(host);
    const int played = played_move(position.board, list, count, record, after);
    if (played < 0) return "the board and record handed back match no legal move";
    const int white_before = count_pieces(position.board, WHITE), black_before = count_pieces(position.board, BLACK);
    const int white_after = count_pieces(after, WHITE), black_after = count_pieces(after, BLACK);
    if (white_after > white_before || black_after > black_before) return "a side gained a piece";
    // With 12 pieces each before and 12 and 11 after, the record must say 24 - 23 = 1 capture.
    if (record.capture_count != white_before + black_before - white_after - black_after)
        return "the record's capture count differs from the pieces removed";

    const Move& move = list[played];
    const int from = cell_to_square(move_from_cell(move)), to = cell_to_square(move_to_cell(move));
    HostMove checked;
    // The engine's own legality call gets the saved board from before the move, since getmove has
    // changed host.
    if (engine.islegal(host_before, position.side, from, to, &checked) != 1)
        return "islegal refuses the move played, " + numeric_move(move);
    if (std::memcmp(&checked.from_square, &record.from_square, sizeof record.from_square) != 0 ||
        std::memcmp(&checked.to_square, &record.to_square, sizeof record.to_square) != 0)
        return "islegal reports other squares for " + numeric_move(move);
    // Rebuilds the earlier board in host to compare with the copy islegal was given. It relies on
    // position.board still being the old one, so it must come before the update below.
    board_to_host(position.board, host);
    if (std::memcmp(host, host_before, sizeof host) != 0) return "islegal changed the host's board";

    position.board = after;
    position.side = opponent(position.side);
    return {};
}

namespace {

// The side to move is part of the key, so the same pieces with the other side to move count as a
// different position.
std::string position_key(const Position& position) {
    std::string key(position.board.begin() + FIRST_CELL, position.board.begin() + LAST_CELL + 1);
    return key + static_cast<char>(position.side);
}

}  // namespace

// Plays from 0 to max_plies random legal moves, both ends included: with 8, random() % 9 gives 0
// to 8. It may stop early in a position without moves, which the caller's loop scores at once.
Position random_opening(std::mt19937& random, int max_plies) {
    Position position;
    std::string error;
    parse_fen(START_FEN, position, error);
    const int plies = static_cast<int>(random() % (max_plies + 1));
    for (int i = 0; i < plies; ++i) {
        MoveList list;
        const int count = legal_moves(position.board, position.side, list);
        if (count == 0) break;
        make_move(position.board, list[random() % count]);
        position.side = opponent(position.side);
    }
    return position;
}

// Returns 0 when every game ran without a fault and 1 at the first fault. The generator serves
// only the openings, so the engine's choices do not shift the random sequence.
int soak_games(const EngineLibrary& engine, const SoakGames& options, FILE* out) {
    std::mt19937 random(options.seed);
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    for (long game = 1; game <= options.games; ++game) {
        Position position = random_opening(random, options.max_opening_plies);
        const std::string opening = to_fen(position);
        std::map<std::string, int> seen;
        for (int ply = 0;; ++ply) {
            MoveList list;
            const int count = legal_moves(position.board, position.side, list);
            if (count == 0) {
                // The side to move loses when it has no legal move. This is tested first, so it
                // takes precedence over a repetition or the cap.
                ++(position.side == WHITE ? tally.black_wins : tally.white_wins);
                break;
            }
            // Counts the present occurrence too, so the third one ends the game. Positions passed
            // through in the random opening are not counted.
            if (++seen[position_key(position)] == 3) {
                ++tally.repetitions;
                break;
            }
            // ply starts at 0, so a cap of 200 lets 200 moves be played, at plies 0 to 199.
            if (ply == options.max_plies) {
                ++tally.ply_caps;
                break;
            }
            // Text and piece count are taken now because play_checked_move advances the position;
            // a smaller count afterwards marks a capture.
            const std::string fen = to_fen(position);
            const int pieces = count_pieces(position.board, WHITE) + count_pieces(position.board, BLACK);
            const std::string fault = play_checked_move(engine, options.seconds, position);
            ++tally.plies;
            if (count_pieces(position.board, WHITE) + count_pieces(position.board, BLACK) < pieces) ++tally.captures;
            if (!fault.empty()) {
                std::fprintf(out, "soak: game %ld (opening %s), ply %d: %s\nposition: %s\n", game, opening.c_str(), ply,
                            fault.c_str(), fen.c_str());
                return 1;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(out, "soak: %ld games, %ld moves checked (%ld captures) in %.1f s: White won %ld, Black won %ld, "
                "%ld drawn by threefold repetition, %ld stopped at %d plies\n",
                options.games, tally.plies, tally.captures, seconds, tally.white_wins, tally.black_wins,
                tally.repetitions, tally.ply_caps, options.max_plies);
    return 0;
}

}  // namespace tavrin::cli
