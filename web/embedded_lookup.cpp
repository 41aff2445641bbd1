/*
 * Finds an embedded file by its exact request path and picks a content type from a path's ending,
 * both by a plain linear scan.
 */
#include "web/embedded_files.h"

#include <utility>

namespace tavrin::web {

std::string_view content_type_of(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
    };
    for (const auto& [extension, type] : TYPES)
        if (path.ends_with(extension)) return type;
    // The match is case-sensitive, so "/A.PNG" ends up here too.
    return "application/octet-stream";
}

const EmbeddedFile* find_embedded_file(std::string_view path) {
    if (path == "/") path = "/index.html";
    // The pointer refers into the embedded table itself: the caller frees nothing.
    for (const EmbeddedFile& file : embedded_files())
        if (file.path == path) return &file;
    return nullptr;
}

}  // namespace tavrin::web
