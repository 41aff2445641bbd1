// The encodings game files come in: UTF-8, with or without the byte-order
// mark that Windows editors write, and Windows-1251, in which older Russian
// databases were kept. Everything inside the host is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::host {

// The UTF-8 byte-order mark.
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// `text` without a UTF-8 byte-order mark in front.
std::string_view without_bom(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_utf8(std::string_view text);

// `text` read as Windows-1251, in UTF-8.
std::string utf8_from_windows1251(std::string_view text);

}  // namespace tavrin::host
