/*
 * Supplies the openings of a match, either generated by playing three moves from the start
 * position or read from text as one FEN a line. A generated opening keeps the start position
 * together with its moves and is named after them. One that is read has no moves, only its own
 * start, and is named by that position written back as FEN.
 */
#include "host/openings.h"

#include "host/game.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

// Captures are compulsory, so a list that holds one holds nothing else and its first move answers
// for all.
bool has_capture_to_play(const Position& position) {
    MoveList list;
    return legal_moves(position, list) > 0 && capture_count(list[0]) > 0;
}

}  // namespace

std::vector<Opening> builtin_openings() {
    Position start;
    std::string error;
    parse_fen(START_FEN, start, error);
    MoveList firsts;
    const int first_count = legal_moves(start, firsts);
    MoveList replies_of_first;
    const int reply_count = legal_moves(play_move(start, firsts[0]), replies_of_first);

    std::vector<Opening> openings;
    for (int r = 0; r < reply_count; ++r) {
        for (int f = 0; f < first_count; ++f) {
            const Position after_first = play_move(start, firsts[f]);
            MoveList replies;
            // The bound of r was counted after White's first listed move only; r is known to be a
            // valid index here when this list is just as long.
            if (legal_moves(after_first, replies) != reply_count) continue;
            const Position after_reply = play_move(after_first, replies[r]);
            MoveList seconds;
            const int second_count = legal_moves(after_reply, seconds);
            for (int s = second_count - 1; s >= 0; --s) {
                if (capture_count(seconds[s]) > 0) break;
                if (has_capture_to_play(play_move(after_reply, seconds[s]))) continue;
                Opening opening{start, {firsts[f], replies[r], seconds[s]}, ""};
                for (const Move& move : opening.moves)
                    opening.name.append(opening.name.empty() ? "" : " ").append(move_text(move, true));
                openings.push_back(opening);
                break;
            }
        }
    }
    return openings;
}

bool read_openings(std::string_view text, std::vector<Opening>& openings, std::string& error) {
    std::vector<Opening> read;
    int line_number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the file.
        ++line_number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        Opening opening;
        if (!parse_game_fen(line, opening.start, error)) {
            error = "line " + std::to_string(line_number) + ": " + error;
            return false;
        }
        opening.name = to_fen(opening.start);
        read.push_back(opening);
    }
    if (read.empty()) {
        error = "no opening position in the file";
        return false;
    }
    // The caller's list is replaced only here: a bad line, or a text without a single position,
    // leaves it as it was.
    openings = std::move(read);
    return true;
}

}  // namespace tavrin::host
