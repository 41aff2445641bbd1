// Whole text files for game records and opening lists: read in one piece,
// and replaced so that an interrupted write never leaves half a file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tavrin::host {

// The text of a file, or false with a one-line reason (missing, a directory,
// unreadable).
bool read_text_file(const std::string& path, std::string& text, std::string& error);

// The file at `path` open for reading in binary ("-": standard input), or
// null with a one-line reason.
FILE* open_read_file(const std::string& path, std::string& error);

// False with a one-line reason when `path` cannot be written: a directory, a
// read-only file, or a folder that does not exist or takes no new file.
bool check_writable_file(const std::string& path, std::string& error);

// Writes `text` to a temporary file beside `path` and renames it over `path`,
// so that readers see either the old file or the new one whole.
bool replace_text_file(const std::string& path, std::string_view text, std::string& error);

}  // namespace tavrin::host
