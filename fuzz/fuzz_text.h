// What the text targets hold the host library to, whatever the bytes: a
// refusal says why in one line of bounded length, and the input is split the
// same way by each target and by the seed writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "host/position_text.h"

namespace tavrin::fuzz {

// Longer than any message of the host library: the longest lists every legal
// move of a position.
inline constexpr size_t LONGEST_MESSAGE = 16384;

inline void check_message(const std::string& message) {
    FUZZ_CHECK(!message.empty());
    FUZZ_CHECK(message.size() < LONGEST_MESSAGE);
    FUZZ_CHECK(message.find('\n') == std::string::npos);
    FUZZ_CHECK(message.find('\r') == std::string::npos);
}

inline std::string_view text_of(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An input of a position and a text: a FEN line, then the rest. A FEN no game
// reaches, or none at all, stands for the start position.
struct PositionAndText {
    host::Position position;
    std::string_view text;
};

inline PositionAndText split_position(std::string_view input) {
    PositionAndText split;
    const size_t newline = input.find('\n');
    std::string error;
    const std::string_view fen = newline == std::string_view::npos ? std::string_view{} : input.substr(0, newline);
    if (fen.empty() || !host::parse_game_fen(fen, split.position, error))
        host::parse_fen(host::START_FEN, split.position, error);
    split.text = newline == std::string_view::npos ? input : input.substr(newline + 1);
    return split;
}

}  // namespace tavrin::fuzz
