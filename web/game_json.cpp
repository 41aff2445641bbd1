/*
 * Builds the JSON values that describe positions, moves, reasons, outcomes and engine figures,
 * taking the rules and the wording from the host library. Larger objects are assembled from
 * smaller ones: a move starts from its two notations, an engine line adds the score from White's
 * side and the variation, and a search report wraps such a line. No state is kept between calls.
 * The position passed with a move or an engine line must be the one before it, because the
 * notations are worked out from that position.
 */
#include "web/game_json.h"

#include "board/square_numbers.h"
#include "host/game_analysis.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/status_line.h"

namespace tavrin::web {
namespace {

using host::parse_status_line;
using host::StatusLine;

const char* piece_letter(int value) {
    switch (value) {
        case WHITE_MAN: return "w";
        case BLACK_MAN: return "b";
        case WHITE_KING: return "W";
        case BLACK_KING: return "B";
        default: return "";
    }
}

Json notation_json(const host::Position& before, const Move& move) {
    return {{"numeric", host::record_move_text(before, move, false)},
            {"algebraic", host::record_move_text(before, move, true)}};
}

// The variation's moves as far as they are legal, each in both notations.
Json variation_json(const host::Position& searched, const std::vector<std::string>& texts) {
    Json list = Json::array();
    host::Position at = searched;
    for (const Move& move : host::engine_line(searched, texts)) {
        list.push_back(notation_json(at, move));
        // The position must advance only after the move is written: each notation is made from the
        // position its own move is played in.
        at = host::play_move(at, move);
    }
    return list;
}

}  // namespace

Json men_json(int points) { return host::eval_text(host::hundredths_of_points(points)); }

Json position_json(const host::Position& position) {
    Json squares = Json::array();
    // Square n lands at index n - 1, and an empty cell still adds "", so the array has one entry
    // for each playable square.
    for (int square = 1; square <= PLAYABLE_CELLS; ++square)
        squares.push_back(piece_letter(position.board[square_to_cell(square)]));
    return {{"fen", host::to_fen(position)}, {"side", side_key(position.side)}, {"squares", squares}};
}

Json move_json(const host::Position& before, const Move& move) {
    // A path has at most one landing square for each capture, plus the origin, hence the one extra
    // place.
    int squares[MAX_CAPTURES + 1];
    const int count = host::move_squares(move, squares);
    Json captures = Json::array();
    for (int k = 0; k < capture_count(move); ++k) captures.push_back(cell_to_square(packed_cell(move.captured[k])));
    Json json = notation_json(before, move);
    json["path"] = std::vector<int>(squares, squares + count);
    json["captures"] = captures;
    // True only when the piece leaves as a man and arrives as a king; a king that moves has KING
    // in both codes and gives false.
    json["crowned"] = !(packed_code(move.from) & KING) && (packed_code(move.to) & KING);
    return json;
}

Json legal_moves_json(const host::Position& position) {
    MoveList list;
    const int count = host::legal_moves(position, list);
    Json moves = Json::array();
    for (int i = 0; i < count; ++i) moves.push_back(move_json(position, list[i]));
    return moves;
}

Json reason_params_json(const host::Reason& reason) {
    Json params = Json::object();
    for (const auto& [name, value] : reason.params) params[name] = value;
    // Recurses through reason_json, so a chain of causes becomes nested objects and ends at the
    // reason whose cause is empty. A parameter that is itself named "cause" would be overwritten
    // here.
    if (!reason.cause.empty()) params["cause"] = reason_json(reason.cause.front());
    return params;
}

Json reason_json(const host::Reason& reason) {
    return {{"kind", reason.kind.name}, {"text", reason.text}, {"params", reason_params_json(reason)}};
}

void put_reason(Json& object, const std::string& field, const host::Reason& reason) {
    object[field] = reason.text;
    object[field + "_kind"] = reason.kind.name;
    object[field + "_params"] = reason_params_json(reason);
}

// A new rule that ends a game needs its case here, and its words under
// "why.KIND" in both of the page's tables (web/assets/strings-en.js and
// strings-ru.js); with no default the compiler names a case left out.
Json outcome_json(const host::Game& game) {
    if (game.outcome == host::Outcome::ongoing) return nullptr;
    Json outcome = {{"result", host::outcome_text(game.outcome)}};
    put_reason(outcome, "reason", host::end_reason(game));
    return outcome;
}

namespace {

Json line_json(const host::Position& searched, const StatusLine& line) {
    // Indexed by the numeric value of line.kind, so the names must stay in the order of that
    // enum's values.
    static constexpr const char* KIND_NAMES[] = {"thinking", "interrupted", "done"};
    // The engine scores for the side to move, so the sign is turned when Black is searching: an
    // eval of 30 becomes a white_eval of -30.
    Json json = {{"kind", KIND_NAMES[static_cast<int>(line.kind)]},
                 {"depth", line.depth},
                 {"seconds", line.seconds},
                 {"eval", line.eval},
                 {"white_eval", searched.side == WHITE ? line.eval : -line.eval},
                 {"nodes", line.nodes}};
    // Read back from the object, so this has to come after white_eval is set.
    json["white_men"] = men_json(json["white_eval"].get<int>());
    // Zero seconds would divide by zero, so the rate is then null. Otherwise the fraction is
    // dropped: 3001 nodes in 2 seconds give 1500.
    json["nps"] = line.seconds > 0 ? Json(static_cast<long long>(line.nodes / line.seconds)) : Json(nullptr);
    Move move;
    // A move text that engine_move cannot match to the position gives null, while the other
    // figures are still sent.
    json["move"] = host::engine_move(searched, line.move, move) ? notation_json(searched, move) : Json(nullptr);
    json["pv"] = variation_json(searched, line.pv);
    return json;
}

}  // namespace

Json status_line_json(const host::Position& searched, const std::string& text) {
    StatusLine line;
    if (!parse_status_line(text, line)) return nullptr;
    Json json = line_json(searched, line);
    json["text"] = text;
    return json;
}

Json search_report_json(const host::Position& searched, const host::SearchReport& report) {
    // report.last is turned into JSON only when report.figures is set; without figures its content
    // is not used.
    return {{"forced", report.forced},
            {"stopped", report.stopped},
            {"database", report.database},
            {"line", report.figures ? line_json(searched, report.last) : Json(nullptr)}};
}

}  // namespace tavrin::web
