// An engine's status line read back into its fields:
// "[thinking] [depth 7] [move 22-18] [time 0.12] [eval 15] [nodes 48211]",
// "[done] ... [PV 22-18  9-14 ...]" or "[interrupted] ...".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrin::host {

enum class LineKind { thinking, interrupted, done };

struct StatusLine {
    LineKind kind = LineKind::thinking;
    int depth = 0;
    std::string move;  // as the engine writes it: "22-18", " 9-14", "22x15"
    double seconds = 0;
    int eval = 0;      // from the view of the side to move
    long long nodes = 0;
    std::vector<std::string> pv;  // the moves of the principal variation, as written
};

// False for any text that is not a search line (the engine's name, an empty
// buffer, another engine's chatter).
bool parse_status_line(std::string_view text, StatusLine& line);

// The moves of a variation as the engine writes it (" 9-14 18x 9"), each
// without the padding of its numbers: "9-14", "18x9".
std::vector<std::string> variation_moves(std::string_view text);

}  // namespace tavrin::host
