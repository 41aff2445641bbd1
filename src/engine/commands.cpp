#include "engine/commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/tavrin.h"
#include "hash/transposition_table.h"

namespace tavrin {
namespace {

// The about text's lines after the empty one and the engine's name.
constexpr const char* ABOUT_CREDITS =
    "Tavrin developers\n"
    "Engine which plays Russian checkers\n"
    "2026\n"
    "Comments and games are welcome: please send them to the Tavrin developers";

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first three words of the command, each a run of non-space characters.
// Words are views into the caller's text: a word of any length is read whole
// and nothing is copied, so no word can overrun a buffer; an over-long word
// simply matches no keyword.
struct CommandWords {
    std::string_view command, parameter, value;
};

CommandWords split_command(const char* text) {
    std::string_view words[3];
    const char* p = text;
    for (auto& word : words) {
        while (*p != '\0' && is_space(*p)) ++p;
        const char* start = p;
        while (*p != '\0' && !is_space(*p)) ++p;
        word = std::string_view(start, static_cast<size_t>(p - start));
    }
    return {words[0], words[1], words[2]};
}

// Decimal conversion as strtol does it for a 32-bit long: optional sign,
// digits up to the first non-digit, saturating at the range's limits; no
// digits gives 0.
long to_long32(std::string_view word) {
    size_t i = 0;
    while (i < word.size() && is_space(word[i])) ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    int64_t value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + (word[i] - '0');
        if (value > INT64_C(2147483648)) value = INT64_C(2147483648);
    }
    if (negative) return static_cast<long>(-value);
    return static_cast<long>(value > INT32_MAX ? INT32_MAX : value);
}

void write_reply(char* reply, const char* text) { std::memcpy(reply, text, std::strlen(text) + 1); }

// Returns 1 when the size was set. Values 1 and 2 would give no table at all,
// so they get the smallest table, the same as 3.
int set_hash_size(std::string_view value_word) {
    long megabytes = to_long32(value_word);
    if (megabytes <= 0) return 0;
    if (megabytes > HASH_MB_MAX) megabytes = HASH_MB_MAX;
    if (megabytes < 3) megabytes = 3;
    tt_size = largest_odd_prime(static_cast<int>((megabytes - 2) * HASH_ENTRIES_PER_MB));
    return 1;
}

int answer_set(const CommandWords& words, char* reply) {
    if (words.parameter == "hashsize") return set_hash_size(words.value);
    if (words.parameter == "book") return 0;
    write_reply(reply, "?");
    return 0;
}

int answer_get(const CommandWords& words, char* reply) {
    if (words.parameter == "hashsize") {
        std::snprintf(reply, TAVRIN_REPLY_MAX + 1, "%d", tt_size / HASH_ENTRIES_PER_MB);
        return 1;
    }
    if (words.parameter == "book") return 0;
    if (words.parameter == "protocolversion") {
        write_reply(reply, "2");
        return 1;
    }
    if (words.parameter == "gametype") {
        write_reply(reply, "25");
        return 1;
    }
    write_reply(reply, "?");
    return 0;
}

}  // namespace

int engine_command(const char* command, char* reply) {
    const CommandWords words = split_command(command);
    if (words.command == "name") {
        write_reply(reply, ENGINE_NAME);
        return 1;
    }
    if (words.command == "about") {
        std::snprintf(reply, TAVRIN_REPLY_MAX + 1, "\n%s\n%s", ENGINE_NAME, ABOUT_CREDITS);
        return 1;
    }
    if (words.command == "help") {
        write_reply(reply, "missing.htm");
        return 1;
    }
    if (words.command == "set") return answer_set(words, reply);
    if (words.command == "get") return answer_get(words, reply);
    write_reply(reply, "?");
    return 0;
}

}  // namespace tavrin
