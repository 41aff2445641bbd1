/*
 * Makes typed text fit to repeat in a one-line message, counting UTF-8 characters by their leading
 * bytes.
 */
#include "host/echo.h"

namespace tavrin::host {

std::string echoed(std::string_view text) {
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool continuation = (byte & 0xC0) == 0x80;
        // The cut waits for the 61st leading byte, so a text of exactly 60 characters comes back
        // whole.
        if (!continuation && characters++ == ECHO_LIMIT) return shown + "...";
        shown += byte < 0x20 || byte == 0x7F ? '?' : text[i];
    }
    return shown;
}

std::string quoted_input(std::string_view text) {
    std::string quoted = "'";
    quoted.append(echoed(text)).append("'");
    return quoted;
}

}  // namespace tavrin::host
