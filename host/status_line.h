// An engine's status lines read back into their fields:
// "[thinking] [depth 7] [move 22-18] [time 0.12] [eval 15] [nodes 48211]",
// "[done] ... [PV 22-18  9-14 ...]" or "[interrupted] ...", and what the lines
// of one search tell a person, read the same way by every host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/position_text.h"

namespace tavrin::host {

enum class LineKind { thinking, interrupted, done };

struct StatusLine {
    LineKind kind = LineKind::thinking;
    int depth = 0;
    std::string move;  // as the engine writes it, without the padding: "22-18", "9-14", "22x15"
    double seconds = 0;
    int eval = 0;  // from the view of the side to move
    long long nodes = 0;
    std::vector<std::string> pv;  // the moves of the principal variation, as written
};

// False for any text that is not a search line (the engine's name, an empty
// buffer, another engine's chatter).
bool parse_status_line(std::string_view text, StatusLine& line);

// The moves of a variation as the engine writes it (" 9-14 18x 9"), each
// without the padding of its numbers: "9-14", "18x9". engine_line
// (notation.h) reads them into moves.
std::vector<std::string> variation_moves(std::string_view text);

// What the status lines of one search tell a person, read as they come. A
// search stopped in the middle of an iteration still writes that iteration's
// "[thinking]" line, with the score of a search cut short ([eval 0], as a
// rule), then closes with "[interrupted]" one depth lower and plays the move
// of that depth. A side with one legal move plays it after the first
// iteration, closing with [eval 0]. Neither eval is a result: the report keeps
// the figures of the last iteration that finished instead.
struct SearchReport {
    bool forced = false;   // the side to move had one legal move: nothing was weighed
    bool stopped = false;  // closed by "[interrupted]": its last iteration did not finish
    bool ended = false;    // a closing line was read
    bool figures = false;  // `last` holds the figures of a finished iteration
    StatusLine last;       // those figures: depth, eval, nodes, time, the move; the PV once done
    StatusLine latest;     // the newest line read, whatever it holds (nodes and time so far)
    std::string move;      // the move the search chose (so far); empty before any line

    // The newest "[thinking]" line before `last`, in case the next line shows
    // `last` unfinished.
    StatusLine earlier;
    bool has_earlier = false;

    // The move was the endgame database's: nothing was searched.
    bool database = false;
};

// The report of a search of `position`, before its first line.
SearchReport start_search_report(const Position& position);
// Takes in the next line of the search. Lines may be missing (a host that
// polls the status buffer sees only some), never out of order.
void read_search_line(SearchReport& report, const StatusLine& line);
// The report of a search of `searched` from its status lines, in order; texts
// that are no search lines are skipped.
SearchReport search_report_of(const Position& searched, const std::vector<std::string>& lines);

}  // namespace tavrin::host
