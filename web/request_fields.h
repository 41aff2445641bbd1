// The fields of a request's JSON body, each checked for its type and range;
// a failed check gives the reason the page shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/notation.h"
#include "web/game_json.h"

namespace tavrin::web {

// Deeper JSON is refused before it is parsed: a body of nothing but brackets
// would otherwise build a tree a hundred times its size.
inline constexpr int MAX_JSON_DEPTH = 64;

// The body as a JSON object (an empty body counts as {}).
bool read_body(std::string_view text, Json& body, std::string& error);

// Whether arrays and objects in `text` nest deeper than `limit`, counted by
// their brackets outside strings; the text need not be valid JSON.
bool nested_deeper_than(std::string_view text, int limit);

// Whether a Content-Type header names `type` ("application/json"): the media
// type before any parameter, compared whole and without regard to case.
bool media_type_is(std::string_view header, std::string_view type);

// Each field must be present and of its type.
bool int_field(const Json& body, const char* name, int low, int high, int& value, std::string& error);
bool number_field(const Json& body, const char* name, double& value, std::string& error);
bool bool_field(const Json& body, const char* name, bool& value, std::string& error);
bool string_field(const Json& body, const char* name, size_t max_length, std::string& value, std::string& error);
// "human" or "engine"; `engine` tells which.
bool player_field(const Json& body, const char* name, bool& engine, std::string& error);

// A move as {"squares": [22, 18]} (origin, landing squares, destination) or
// {"text": "c3-d4"}.
bool move_entry_field(const Json& body, host::MoveEntry& entry, host::Reason& error);

// A request the page never sends (a field missing, of the wrong type): its
// reason in English alone, the page's words saying only that it was refused.
host::Reason request_error(const std::string& text);

}  // namespace tavrin::web
