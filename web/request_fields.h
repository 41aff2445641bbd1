// The fields of a request's JSON body, each checked for its type and range;
// a failed check gives the reason the page shows.
#pragma once

#include <cstddef>
#include <string>

#include "host/move_entry.h"
#include "web/game_json.h"

namespace tavrin::web {

// The body as a JSON object (an empty body counts as {}).
bool read_body(const std::string& text, Json& body, std::string& error);

// Each field must be present and of its type.
bool int_field(const Json& body, const char* name, int low, int high, int& value, std::string& error);
bool number_field(const Json& body, const char* name, double& value, std::string& error);
bool bool_field(const Json& body, const char* name, bool& value, std::string& error);
bool string_field(const Json& body, const char* name, size_t max_length, std::string& value, std::string& error);
// "human" or "engine"; `engine` tells which.
bool player_field(const Json& body, const char* name, bool& engine, std::string& error);

// A move as {"squares": [22, 18]} (origin, landing squares, destination) or
// {"text": "c3-d4"}.
bool move_entry_field(const Json& body, host::MoveEntry& entry, std::string& error);

}  // namespace tavrin::web
