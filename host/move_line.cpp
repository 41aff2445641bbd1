/*
 * Reads a line of move texts into moves, each resolved against the position its predecessors left,
 * and writes a line back by the same replay.
 */
#include "host/move_line.h"

#include "host/game.h"
#include "host/move_entry.h"
#include "host/notation.h"

namespace tavrin::host {

// The packed ends carry the piece code as well as the cell, so a man and a king moving between the
// same squares differ.
bool same_move(const Move& a, const Move& b) {
    if (a.length != b.length || a.from != b.from || a.to != b.to) return false;
    for (int k = 0; k < capture_count(a); ++k)
        if (a.captured[k] != b.captured[k] || a.path[k] != b.path[k]) return false;
    return true;
}

std::vector<Move> moves_of_line(const Position& position, const std::vector<std::string>& texts) {
    std::vector<Move> line;
    Position at = position;
    for (const std::string& text : texts) {
        MoveEntry entry;
        Move move;
        std::string error;
        // A text that fails ends the line quietly: the reason is dropped, and a result shorter
        // than the texts is the only sign.
        if (!parse_move_entry(text, entry, error) || !find_entered_move(entry, at, move, error)) break;
        line.push_back(move);
        at = play_move(at, move);
    }
    return line;
}

std::vector<std::string> line_texts(const Position& position, const std::vector<Move>& line, bool algebraic) {
    std::vector<std::string> texts;
    Position at = position;
    for (const Move& move : line) {
        texts.push_back(record_move_text(at, move, algebraic));
        at = play_move(at, move);
    }
    return texts;
}

}  // namespace tavrin::host
