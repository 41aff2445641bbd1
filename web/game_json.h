// The game as the page receives it: positions, moves in both notations, the
// legal moves to highlight and the engine's lines, all decided by the host
// library so that the page only draws.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/game.h"
#include "host/status_line.h"

namespace tavrin::web {

using Json = nlohmann::json;

using host::side_key;

// {"fen", "side": "white"|"black", "squares": 32 strings "", "w", "b", "W", "B"}
// (upper case a king), square 1 first.
Json position_json(const host::Position& position);

// {"path": squares from origin to destination, "captures": squares taken,
// "crowned", "numeric", "algebraic"} with the notation a record uses.
Json move_json(const host::Position& before, const Move& move);

// Every legal move of the side to move.
Json legal_moves_json(const host::Position& position);

// A reason as the page reads it: {"kind", "text", "params"}, its cause, when
// it has one, among the params as "cause".
Json reason_json(const host::Reason& reason);
Json reason_params_json(const host::Reason& reason);
// Sets object[field] to the reason's text, as before kinds were sent, with
// FIELD_kind and FIELD_params beside it: the page says a kind it knows in its
// own words, and shows the text of one it does not.
void put_reason(Json& object, const std::string& field, const host::Reason& reason);

// {"result": "1-0"|"0-1"|"1/2-1/2", "reason", "reason_kind", "reason_params"},
// or null while the game goes on.
Json outcome_json(const host::Game& game);

// Engine points as men, "-2.24", rounded as the annotated PDN writes them,
// so that the page and the saved game show the same figure.
Json men_json(int points);

// An engine's status line for the position it searched: depth, move, eval
// from the mover's and from White's view (and the latter in men, "white_men"), seconds, nodes, nodes per second and
// the principal variation in both notations. Null for a text that is no
// search line.
Json status_line_json(const host::Position& searched, const std::string& text);

// What the lines of one search tell a person, for the position searched:
// {"forced": the side had one legal move, "stopped": the search was cut
// short, "database": the move was the endgame database's, unsearched, "line": the figures of its last finished iteration as
// status_line_json gives them (without "text"), or null when none finished}.
// An unfinished iteration's score (0 as a rule) is never among them.
Json search_report_json(const host::Position& searched, const host::SearchReport& report);

}  // namespace tavrin::web
