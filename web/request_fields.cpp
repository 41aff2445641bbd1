/*
 * Turns a request body into checked values. read_body makes the JSON object first, and the field
 * readers then take one named value each, returning false with a text that names the field and
 * what it must be. The readers write their output only on success, so a caller's value survives a
 * refused field. move_entry_field reports a host::Reason instead of plain text, wrapping its own
 * messages with request_error.
 */
#include "web/request_fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "board/board.h"

namespace tavrin::web {
namespace {

constexpr size_t MAX_MOVE_TEXT = 64;

// The pointer leads into body, so it is good only while body is unchanged. A field present as null
// is found here and refused by the caller's type test.
const Json* field(const Json& body, const char* name, std::string& error) {
    const auto at = body.find(name);
    if (at == body.end()) {
        error = std::string("'") + name + "' is missing";
        return nullptr;
    }
    return &*at;
}

}  // namespace

// Counts open brackets without parsing. With a limit of 2, {"a":[1]} passes and {"a":[[1]]} stops
// at the third bracket. Whether the brackets match is left to the parser.
bool nested_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string, and brackets inside a string are not counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool media_type_is(std::string_view header, std::string_view type) {
    // Drops the parameters, so "Application/JSON; charset=utf-8" matches "application/json".
    // Without a semicolon find gives npos and the whole header is kept.
    std::string_view media = header.substr(0, header.find(';'));
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!media.empty() && blank(media.front())) media.remove_prefix(1);
    while (!media.empty() && blank(media.back())) media.remove_suffix(1);
    // The sizes are compared first because std::equal is given no end for type and would read past
    // a shorter one.
    return media.size() == type.size() && std::equal(media.begin(), media.end(), type.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool read_body(std::string_view text, Json& body, std::string& error) {
    // An empty body counts as an object without fields, so a request that needs none may send
    // nothing.
    if (text.empty()) {
        body = Json::object();
        return true;
    }
    // Measured before parsing, so that a text nested too deeply is never built into a tree.
    if (nested_deeper_than(text, MAX_JSON_DEPTH)) {
        error = "the JSON is nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
        return false;
    }
    // The false turns exceptions off: invalid text comes back as a discarded value, tested next.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        error = "the body is not valid JSON";
        return false;
    }
    if (!parsed.is_object()) {
        error = "the body must be a JSON object";
        return false;
    }
    body = std::move(parsed);
    return true;
}

bool int_field(const Json& body, const char* name, int low, int high, int& value, std::string& error) {
    const Json* json = field(body, name, error);
    if (json == nullptr) return false;
    // The range is tested on the JSON number before it becomes an int, so 5000000000 is refused
    // rather than cut down to fit. A number written as 3.0 is not an integer here.
    if (!json->is_number_integer() || *json < low || *json > high) {
        error = std::string("'") + name + "' must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high);
        return false;
    }
    value = json->get<int>();
    return true;
}

bool number_field(const Json& body, const char* name, double& value, std::string& error) {
    const Json* json = field(body, name, error);
    if (json == nullptr) return false;
    // Integers pass as well, so 3 is read as 3.0.
    if (!json->is_number() || !std::isfinite(json->get<double>())) {
        error = std::string("'") + name + "' must be a number";
        return false;
    }
    value = json->get<double>();
    return true;
}

bool bool_field(const Json& body, const char* name, bool& value, std::string& error) {
    const Json* json = field(body, name, error);
    if (json == nullptr) return false;
    if (!json->is_boolean()) {
        error = std::string("'") + name + "' must be true or false";
        return false;
    }
    value = json->get<bool>();
    return true;
}

bool string_field(const Json& body, const char* name, size_t max_length, std::string& value, std::string& error) {
    const Json* json = field(body, name, error);
    if (json == nullptr) return false;
    if (!json->is_string()) {
        error = std::string("'") + name + "' must be text";
        return false;
    }
    const std::string& text = json->get_ref<const std::string&>();
    // size() counts bytes, so a letter that takes two bytes in UTF-8 uses two of max_length.
    if (text.size() > max_length) {
        error = std::string("'") + name + "' is longer than " + std::to_string(max_length) + " characters";
        return false;
    }
    value = text;
    return true;
}

bool player_field(const Json& body, const char* name, bool& engine, std::string& error) {
    std::string text;
    if (!string_field(body, name, 16, text, error)) return false;
    if (text != "human" && text != "engine") {
        error = std::string("'") + name + "' must be \"human\" or \"engine\"";
        return false;
    }
    engine = text == "engine";
    return true;
}

bool move_entry_field(const Json& body, host::MoveEntry& entry, host::Reason& error) {
    std::string wrong;
    // When both fields are sent, "text" decides and "squares" is not looked at.
    if (body.contains("text")) {
        std::string text;
        if (!string_field(body, "text", MAX_MOVE_TEXT, text, wrong)) {
            error = request_error(wrong);
            return false;
        }
        return host::parse_move_entry(text, entry, error);
    }
    const Json* squares = field(body, "squares", wrong);
    // Replaces the message from field, since either of two fields would do. The null test must
    // stay first, as the next condition dereferences the pointer, and the size limit bounds how
    // many squares the loop below stores.
    if (squares == nullptr) wrong = "give the move as \"squares\" or \"text\"";
    else if (!squares->is_array() || squares->size() < 2 || squares->size() > MAX_CAPTURES + 1)
        wrong = "'squares' must list 2 to " + std::to_string(MAX_CAPTURES + 1) + " squares";
    // Filled apart from entry, so that a bad square halfway through the list leaves the caller's
    // entry untouched.
    host::MoveEntry parsed{};
    if (wrong.empty()) {
        for (const Json& square : *squares) {
            if (!square.is_number_integer() || square < 1 || square > PLAYABLE_CELLS) {
                wrong = "'squares' holds square numbers 1 to 32";
                break;
            }
            parsed.squares[parsed.count++] = square.get<int>();
        }
    }
    if (!wrong.empty()) {
        error = request_error(wrong);
        return false;
    }
    // A path of three or more squares must be a series of jumps, so it is marked a capture. Two
    // squares leave the flag false, though they may be a plain step or a single jump.
    parsed.capture = parsed.count > 2;
    entry = parsed;
    return true;
}

// The text is also given as the "detail" parameter, so it can be read there as well as in the
// reason's own text.
host::Reason request_error(const std::string& text) { return {"bad_request"_kind, text, {{"detail", text}}}; }

}  // namespace tavrin::web
