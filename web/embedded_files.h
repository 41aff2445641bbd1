// The page's files, compiled into the program at build time.
#pragma once

#include <span>
#include <string_view>

namespace tavrin::web {

struct EmbeddedFile {
    std::string_view path;  // as requested: "/index.html"
    std::span<const unsigned char> data;
};

// By the file name's extension; the page's text files are UTF-8.
std::string_view content_type_of(std::string_view path);

std::span<const EmbeddedFile> embedded_files();

// The file served at `path` ("/" is the page itself), or null.
const EmbeddedFile* find_embedded_file(std::string_view path);

}  // namespace tavrin::web
