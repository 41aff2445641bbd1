// What a person typed, repeated in a message: never more than a line's worth,
// whatever was passed in.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::host {

// The most characters of a person's text that a message repeats.
inline constexpr size_t ECHO_LIMIT = 60;

// `text` as a message quotes it: cut after ECHO_LIMIT characters with "..."
// (never inside a UTF-8 sequence), control characters shown as '?' so that
// the message stays on its line.
std::string echoed(std::string_view text);
// echoed(text) in single quotes: 'c3-d5'.
std::string quoted_input(std::string_view text);

}  // namespace tavrin::host
