#include "host/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host/echo.h"

namespace tavrin::host {
namespace fs = std::filesystem;
namespace {

std::string quoted_path(const std::string& path) { return quoted_input(path); }

std::string input_name(const std::string& path) {
    return is_standard_stream(path) ? "standard input" : quoted_path(path);
}

// `code` 0: the C library dropped the text it could not write, and with it
// the reason.
std::string standard_output_failure(int code) {
    return std::string("cannot write to standard output: ") +
           (code != 0 ? std::strerror(code) : "some of the text was lost");
}

// What writing to a path comes to.
enum class OutputKind { missing, regular, directory, stream };

struct OutputTarget {
    fs::path path;  // the file written: the last target of the name's links
    OutputKind kind = OutputKind::missing;
};

fs::path folder_of(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

#if defined(_WIN32)

using Handle = HANDLE;
const Handle NO_HANDLE = INVALID_HANDLE_VALUE;

// The system's words for the last error, in UTF-8.
std::string last_reason() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length > 0 ? utf8_of(std::wstring_view(text, length)) : std::string();
    LocalFree(text);
    while (!words.empty() &&
           (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words.empty() ? "Windows error " + std::to_string(code) : words;
}

bool output_target(const std::string& path, OutputTarget& target, std::string&) {
    const std::wstring wide = wide_of(path);
    target = {fs::path(wide), OutputKind::missing};
    // Access 0: the file's kind is asked, nothing is read or written.
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Missing or out of reach: the write says which.
    if (handle == INVALID_HANDLE_VALUE) return true;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        target.kind = OutputKind::stream;  // NUL, CON, a pipe
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(handle, &info);
        target.kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? OutputKind::directory : OutputKind::regular;
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // A symbolic link: the file it leads to is the one replaced.
            std::wstring final(MAX_PATH, L'\0');
            DWORD length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
            if (length >= final.size()) {
                final.resize(length);
                length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
            }
            if (length > 0 && length < final.size()) target.path = fs::path(final.substr(0, length));
        }
    }
    CloseHandle(handle);
    return true;
}

bool can_write(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

Handle open_in_place(const fs::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A new empty file beside `target`, open for writing.
Handle create_temporary_beside(const fs::path& target, fs::path& temporary) {
    const std::wstring stem = target.native() + L"." + std::to_wstring(GetCurrentProcessId()) + L".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = fs::path(stem + std::to_wstring(attempt) + L".tmp");
        const Handle handle =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    return INVALID_HANDLE_VALUE;
}

bool write_all(Handle handle, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 20));
        if (!WriteFile(handle, text.data(), piece, &written, nullptr) || written == 0) return false;
        text.remove_prefix(written);
    }
    return true;
}

// Closes the file, first putting its text on the disk when `sync`.
bool close_file(Handle handle, bool sync) {
    const bool synced = !sync || FlushFileBuffers(handle);
    DWORD code = synced ? 0 : GetLastError();
    if (!CloseHandle(handle) && code == 0) code = GetLastError();
    SetLastError(code);
    return code == 0;
}

bool rename_over(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

#else

using Handle = int;
const Handle NO_HANDLE = -1;

// Linux's own limit on the links of one name.
constexpr int MAX_LINKS = 40;

std::string last_reason() { return std::strerror(errno); }

bool output_target(const std::string& path, OutputTarget& target, std::string& error) {
    // The kernel follows the links, those of /proc (/dev/stdout) included.
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (fs::exists(status)) {
        target.path = path;
        target.kind = fs::is_directory(status)      ? OutputKind::directory
                      : fs::is_regular_file(status) ? OutputKind::regular
                                                    : OutputKind::stream;
        // A file is replaced where it lies, beside its real name.
        if (target.kind == OutputKind::regular) {
            const fs::path real = fs::canonical(path, code);
            if (!code) target.path = real;
        }
        return true;
    }
    // No file yet, or a link to none: the new file goes where the last link
    // leads.
    fs::path at = path;
    for (int links = 0;; ++links) {
        if (!fs::is_symlink(fs::symlink_status(at, code))) break;
        if (links == MAX_LINKS) {
            error = "cannot write " + quoted_path(path) + ": " + std::strerror(ELOOP);
            return false;
        }
        const fs::path next = fs::read_symlink(at, code);
        if (code) break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    target.path = at;
    target.kind = OutputKind::missing;
    return true;
}

bool can_write(const fs::path& path) { return access(path.c_str(), W_OK) == 0; }

Handle open_in_place(const fs::path& path) { return open(path.c_str(), O_WRONLY | O_CLOEXEC); }

// A new empty file beside `target`, open for writing, with the target's
// permissions and owner (as far as this process may give them), or those of
// any new file.
Handle create_temporary_beside(const fs::path& target, fs::path& temporary) {
    std::string name = target.native() + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return NO_HANDLE;
    temporary = name;
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0) {
        fchmod(fd, existing.st_mode & 07777);
        // Only root may give the file to another owner; others keep theirs.
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {}
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    return fd;
}

bool write_all(Handle fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool close_file(Handle fd, bool sync) {
    int code = sync && fsync(fd) != 0 ? errno : 0;
    if (close(fd) != 0 && code == 0) code = errno;
    errno = code;
    return code == 0;
}

bool rename_over(const fs::path& from, const fs::path& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

#endif

bool write_standard_output(std::string_view text) {
#if defined(_WIN32)
    // Through the C library, which keeps the console's text mode.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
#else
    return write_all(STDOUT_FILENO, text);
#endif
}

void remove_quietly(const fs::path& path) {
    std::error_code code;
    fs::remove(path, code);
}

// What cannot be written at all, whatever the text.
bool refused_output(const std::string& path, const OutputTarget& target, std::string& error) {
    if (target.kind != OutputKind::directory) return false;
    error = quoted_path(path) + " is a directory, not a file";
    return true;
}

// A FIFO, a device: opened as it is and written, never replaced.
bool write_in_place(const std::string& path, const fs::path& target, std::string_view text, std::string& error) {
    const Handle handle = open_in_place(target);
    if (handle == NO_HANDLE) {
        error = "cannot write " + quoted_path(path) + ": " + last_reason();
        return false;
    }
    const bool written = write_all(handle, text);
    const std::string reason = written ? std::string() : last_reason();
    if (!close_file(handle, false) || !written) {
        error = "cannot write " + quoted_path(path) + ": " + (written ? last_reason() : reason);
        return false;
    }
    return true;
}

bool write_through_temporary(const std::string& path, const fs::path& target, std::string_view text,
                             std::string& error) {
    fs::path temporary;
    const Handle handle = create_temporary_beside(target, temporary);
    if (handle == NO_HANDLE) {
        error = "cannot write " + quoted_path(path) + ": " + last_reason();
        return false;
    }
    const bool written = write_all(handle, text);
    const std::string reason = written ? std::string() : last_reason();
    if (!close_file(handle, true) || !written) {
        error = "cannot write " + quoted_path(path) + ": " + (written ? last_reason() : reason);
        remove_quietly(temporary);
        return false;
    }
    if (!rename_over(temporary, target)) {
        error = "cannot replace " + quoted_path(path) + ": " + last_reason();
        remove_quietly(temporary);
        return false;
    }
    return true;
}

}  // namespace

#if defined(_WIN32)

std::wstring wide_of(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string utf8_of(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

fs::path path_of(const std::string& utf8) { return fs::path(wide_of(utf8)); }
std::string utf8_of(const fs::path& path) { return utf8_of(std::wstring_view(path.native())); }

#else

fs::path path_of(const std::string& utf8) { return fs::path(utf8); }
std::string utf8_of(const fs::path& path) { return path.native(); }

#endif

FILE* open_read_file(const std::string& path, std::string& error) {
    if (is_standard_stream(path)) {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        return stdin;
    }
    std::error_code code;
    if (fs::is_directory(path_of(path), code)) {
        error = quoted_path(path) + " is a directory, not a file";
        return nullptr;
    }
#if defined(_WIN32)
    FILE* file = _wfopen(wide_of(path).c_str(), L"rb");
#else
    FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr) error = "cannot read " + quoted_path(path) + ": " + std::strerror(errno);
    return file;
}

void close_read_file(FILE* file) {
    if (file != nullptr && file != stdin) std::fclose(file);
}

bool read_text_file(const std::string& path, std::string& text, std::string& error) {
    FILE* file = open_read_file(path, error);
    if (file == nullptr) return false;
    std::string content;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    const int code = errno;
    close_read_file(file);
    if (failed) {
        error = "cannot read " + input_name(path) + ": " + std::strerror(code);
        return false;
    }
    text = std::move(content);
    return true;
}

bool is_stream_output(const std::string& path) {
    if (is_standard_stream(path)) return true;
    OutputTarget target;
    std::string ignored;
    return output_target(path, target, ignored) && target.kind == OutputKind::stream;
}

bool check_writable_file(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    if (is_standard_stream(path)) return true;
    OutputTarget target;
    if (!output_target(path, target, error) || refused_output(path, target, error)) return false;
    if (target.kind == OutputKind::stream) {
        if (can_write(target.path)) return true;
        error = "cannot write " + quoted_path(path) + ": " + last_reason();
        return false;
    }
    if (target.kind == OutputKind::regular && !can_write(target.path)) {
        error = "cannot write " + quoted_path(path) + ": the file is read-only";
        return false;
    }
    const fs::path folder = folder_of(target.path);
    std::error_code code;
    if (!fs::is_directory(folder, code)) {
        error =
            "cannot write " + quoted_path(path) + ": the folder " + quoted_path(utf8_of(folder)) + " does not exist";
        return false;
    }
    // The file is replaced through a new file beside it: try one.
    fs::path temporary;
    const Handle probe = create_temporary_beside(target.path, temporary);
    if (probe == NO_HANDLE) {
        error = "cannot write " + quoted_path(path) + ": " + last_reason();
        return false;
    }
    close_file(probe, false);
    remove_quietly(temporary);
    return true;
}

bool replace_text_file(const std::string& path, std::string_view text, std::string& error) {
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    if (is_standard_stream(path)) {
        // Past the C library's buffer where it can be, which would keep what
        // fails and fail again at the end of the program.
        errno = 0;
        if (std::fflush(stdout) == 0 && write_standard_output(text)) return true;
        error = standard_output_failure(errno);
        return false;
    }
    OutputTarget target;
    if (!output_target(path, target, error) || refused_output(path, target, error)) return false;
    if (target.kind == OutputKind::stream) return write_in_place(path, target.path, text, error);
    return write_through_temporary(path, target.path, text, error);
}

bool flush_standard_output(std::string& error) {
    const bool lost = std::ferror(stdout) != 0;
    // What could not be written stays in the buffer: flushed again, it gives
    // the reason.
    if (lost) std::clearerr(stdout);
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !lost) return true;
    error = standard_output_failure(flushed ? 0 : errno);
    return false;
}

}  // namespace tavrin::host
