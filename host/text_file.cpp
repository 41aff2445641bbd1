#include "host/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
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

fs::path folder_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

bool can_write(const fs::path& path) {
#if defined(_WIN32)
    return _access(path.string().c_str(), 2) == 0;
#else
    return access(path.c_str(), W_OK) == 0;
#endif
}

// An empty temporary file in the folder of `path`, open for writing.
FILE* open_temporary_beside(const std::string& path, std::string& temporary) {
#if defined(_WIN32)
    temporary = path + ".tmp";
    return std::fopen(temporary.c_str(), "wb");
#else
    temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return nullptr;
    // mkstemp makes the file private; a record is as readable as any new file,
    // or as the file it replaces.
    struct stat existing {};
    mode_t mode = 0;
    if (stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) close(fd);
    return file;
#endif
}

}  // namespace

FILE* open_read_file(const std::string& path, std::string& error) {
    if (path == "-") return stdin;
    std::error_code code;
    if (fs::is_directory(path, code)) {
        error = quoted_path(path) + " is a directory, not a file";
        return nullptr;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) error = "cannot read " + quoted_path(path) + ": " + std::strerror(errno);
    return file;
}

bool read_text_file(const std::string& path, std::string& text, std::string& error) {
    std::error_code code;
    if (fs::is_directory(path, code)) {
        error = quoted_path(path) + " is a directory, not a file";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read " + quoted_path(path) + ": " + std::strerror(errno);
        return false;
    }
    std::string content;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + quoted_path(path) + ": a read error";
        return false;
    }
    text = std::move(content);
    return true;
}

bool check_writable_file(const std::string& path, std::string& error) {
    std::error_code code;
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    if (fs::is_directory(path, code)) {
        error = quoted_path(path) + " is a directory, not a file";
        return false;
    }
    if (fs::exists(path, code) && !can_write(path)) {
        error = "cannot write " + quoted_path(path) + ": the file is read-only";
        return false;
    }
    const fs::path folder = folder_of(path);
    if (!fs::is_directory(folder, code)) {
        error = "cannot write " + quoted_path(path) + ": the folder " + quoted_path(folder.string()) +
                " does not exist";
        return false;
    }
    // The file is replaced through a new file beside it: try one.
    std::string temporary;
    FILE* probe = open_temporary_beside(path, temporary);
    if (probe == nullptr) {
        error = "cannot write " + quoted_path(path) + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(probe);
    fs::remove(temporary, code);
    return true;
}

bool replace_text_file(const std::string& path, std::string_view text, std::string& error) {
    std::string temporary;
    FILE* file = open_temporary_beside(path, temporary);
    if (file == nullptr) {
        error = "cannot write " + quoted_path(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0;
#if !defined(_WIN32)
    const bool synced = fsync(fileno(file)) == 0;
#else
    const bool synced = true;
#endif
    const bool closed = std::fclose(file) == 0;
    std::error_code code;
    if (!written || !flushed || !synced || !closed) {
        error = "cannot write " + quoted_path(path) + ": " + std::strerror(errno);
        fs::remove(temporary, code);
        return false;
    }
    fs::rename(temporary, path, code);
    if (code) {
        error = "cannot replace " + quoted_path(path) + ": " + code.message();
        fs::remove(temporary, code);
        return false;
    }
    return true;
}

}  // namespace tavrin::host
