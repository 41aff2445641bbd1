// Text files for game records and opening lists, named in UTF-8 on every
// system: read in one piece or as a stream, and written so that an
// interrupted write never leaves half a file. "-" names standard input or
// standard output wherever a file is named.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::host {

// The name that stands for standard input (a file read) or standard output
// (a file written).
inline constexpr std::string_view STANDARD_STREAM = "-";
inline bool is_standard_stream(std::string_view path) { return path == STANDARD_STREAM; }

// The path of a UTF-8 file name, and the UTF-8 name of a path. On Windows a
// path made from a narrow string reads it in the ANSI code page, which has no
// room for most letters; invalid UTF-8 becomes U+FFFD there, never an
// exception.
std::filesystem::path path_of(const std::string& utf8);
std::string utf8_of(const std::filesystem::path& path);

#if defined(_WIN32)
// UTF-8 to UTF-16 and back, for the system's wide calls.
std::wstring wide_of(std::string_view utf8);
std::string utf8_of(std::wstring_view wide);
#endif

// A file open for reading in binary, or null with a one-line reason (missing,
// a directory, unreadable). "-" is standard input, switched to binary on
// Windows.
FILE* open_read_file(const std::string& path, std::string& error);
// Closes a file of open_read_file; standard input stays open.
void close_read_file(FILE* file);

// The text of a file ("-": all of standard input), or false with a one-line
// reason.
bool read_text_file(const std::string& path, std::string& text, std::string& error);

// Whether writing `path` writes a stream rather than replacing a file:
// standard output, or (through any symbolic links) an existing file that is
// neither a regular file nor a directory, such as a FIFO or a device. Such an
// output takes each write after the one before; it cannot be read back.
bool is_stream_output(const std::string& path);

// False with a one-line reason when `path` cannot be written: a directory, a
// read-only file, a folder that does not exist or takes no new file, a link
// that leads nowhere. "-" (standard output) can always be written. Nothing is
// opened that is not a regular file or its folder, so a FIFO is not opened.
bool check_writable_file(const std::string& path, std::string& error);

// Writes `text` as the whole content of `path`. A regular file (or a new one)
// is written to a temporary file beside it and renamed over it, so that
// readers see either the old file or the new one whole; it keeps its
// permissions. A symbolic link is followed to its last target, which is the
// file replaced (the link stays a link). "-" is standard output; a FIFO, a
// device or any other file that is not regular is opened and written in
// place. A directory is refused. False with the reason when the text cannot
// be written whole.
bool replace_text_file(const std::string& path, std::string_view text, std::string& error);

// At the end of the program: standard output flushed. False with the reason
// when some of what was printed on it never reached it.
bool flush_standard_output(std::string& error);

}  // namespace tavrin::host
