// enginecommand with arbitrary text: the input as it stands (cut at its first
// NUL, as a C string is), and again with its last word stretched to thousands
// of characters. The reply never reaches past TAVRIN_REPLY_MAX characters and
// a NUL, the result is 0 or 1, and the hash size stays a usable table size.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/commands.h"
#include "engine/tavrin.h"
#include "fuzz_checks.h"
#include "hash/transposition_table.h"

namespace {

constexpr int REPLY_SIZE = TAVRIN_REPLY_MAX + 1;
constexpr int LONG_WORD = 4000;

void check_command(const std::string& text) {
    // The text in a buffer of exactly its own size, so that a read past the
    // NUL is caught.
    char* command = new char[text.size() + 1];
    std::memcpy(command, text.c_str(), text.size() + 1);
    char* reply = new char[REPLY_SIZE + tavrin::fuzz::GUARD_BYTES];
    std::memset(reply, tavrin::fuzz::GUARD, REPLY_SIZE + tavrin::fuzz::GUARD_BYTES);

    const int result = enginecommand(command, reply);

    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(tavrin::fuzz::guard_intact(reply, REPLY_SIZE));
    const bool written = static_cast<unsigned char>(reply[0]) != tavrin::fuzz::GUARD;
    if (written) FUZZ_CHECK(tavrin::fuzz::has_nul_within(reply, REPLY_SIZE));
    FUZZ_CHECK(std::memcmp(command, text.c_str(), text.size() + 1) == 0);
    FUZZ_CHECK(tavrin::tt_size >= 3 && tavrin::tt_size <= (tavrin::HASH_MB_MAX - 2) * tavrin::HASH_ENTRIES_PER_MB);
    delete[] reply;
    delete[] command;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    check_command(text);
    if (!text.empty()) check_command(text + std::string(LONG_WORD, text.back()));
    return 0;
}
