// Files read and written by name: through links, into FIFOs and devices,
// standard input and output as "-", and every failure with its reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/text_file.h"

namespace tavrin::host {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed after the test.
class TextFiles : public testing::Test {
protected:
    // The process id and the test's name make the folder unique, so tests run side by side in
    // several processes do not touch each other's files.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tavrin-text-" + std::to_string(getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process that was killed may have left a folder under the same id and test name; its
        // files would spoil the listings, so it is cleared first.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Runs after a failed ASSERT too, since that only returns from the test body.
    void TearDown() override { fs::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // The stream is a temporary, so the file is flushed and closed before the function returns and
    // can be read back at once. An existing file is truncated.
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // A file that cannot be opened gives an empty string, not a failure, so comparing with a
    // non-empty text also proves that the file exists.
    static std::string content(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names in the folder, sorted: no temporary file may be left.
    std::string listing() const {
        // Directory iteration has no fixed order, hence the sort. Links and subfolders are listed
        // by name and not entered.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
        return text;
    }

    fs::path folder_;
};

// Each link is checked, written through and looked at again: the link must still be a link, and
// the text must be in the file at its end.
TEST_F(TextFiles, ALinkIsFollowedToTheFileItNames) {
    fs::create_directories(folder_ / "games");
    write(path("games/real.pdn"), "old\n");
    // Mode 0640 differs from the 0644 a new file commonly gets, so permissions lost in the
    // replacement would show at the end.
    fs::permissions(path("games/real.pdn"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link stores this relative text as it is, and it is resolved from the link's own folder,
    // not from the working directory of the test.
    fs::create_symlink("games/real.pdn", path("link.pdn"));
    fs::create_symlink("link.pdn", path("chain.pdn"));
    fs::create_symlink(folder_ / "games" / "new.pdn", path("dangling.pdn"));
    const struct {
        const char* link;
        const char* target;
    } cases[] = {
        {"link.pdn", "games/real.pdn"},     // relative, to a file beside the link's folder
        {"chain.pdn", "games/real.pdn"},    // a link to a link
        {"dangling.pdn", "games/new.pdn"},  // absolute, to a file not made yet
    };
    for (const auto& c : cases) {
        // The link's name is part of the text because link.pdn and chain.pdn lead to the same
        // file: what the first case wrote cannot satisfy the second.
        const std::string text = std::string("written through ") + c.link + "\n";
        std::string error;
        EXPECT_TRUE(check_writable_file(path(c.link), error)) << c.link << ": " << error;
        ASSERT_TRUE(replace_text_file(path(c.link), text, error)) << c.link << ": " << error;
        // symlink_status looks at the name itself; fs::status would follow the link and could not
        // tell it from a file put in its place.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path(c.link)))) << c.link << " is no longer a link";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path(c.target)))) << c.target;
        EXPECT_EQ(content(path(c.target)), text) << c.link;
    }
    // The replaced file keeps its permissions; the temporary files went
    // beside the target and are gone.
    EXPECT_EQ(fs::status(path("games/real.pdn")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(listing(), "chain.pdn dangling.pdn games link.pdn");
    // real.pdn and new.pdn, the latter made through the dangling link; a temporary file left
    // behind would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "games"), fs::directory_iterator()), 2);
}

// Following a leads to b and back to a without end. The check and the write must each refuse it on
// their own, so the error is cleared between them.
TEST_F(TextFiles, ALinkThatLoopsIsRefused) {
    fs::create_symlink("b", path("a"));
    fs::create_symlink("a", path("b"));
    std::string error;
    EXPECT_FALSE(check_writable_file(path("a"), error));
    EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(replace_text_file(path("a"), "text", error));
    EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("a"))));
}

// The text must pass through the FIFO to a reader, and the FIFO must still be there afterwards
// rather than a regular file under its name.
TEST_F(TextFiles, AFifoIsWrittenInPlace) {
    const std::string fifo = path("games.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    // Checked without being opened: with no reader yet, an open would wait.
    EXPECT_TRUE(check_writable_file(fifo, error)) << error;
    EXPECT_TRUE(is_stream_output(fifo));
    std::string received;
    // Opening a FIFO for writing waits for a reader, so the reader needs a thread of its own,
    // started before the write. It reads until the writer closes its end; only after the join may
    // `received` be looked at.
    std::thread reader([&] {
        std::ifstream in(fifo);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const std::string text = "[Event \"Through a FIFO\"]\n1. 22-18 *\n";
    EXPECT_TRUE(replace_text_file(fifo, text, error)) << error;
    reader.join();
    EXPECT_EQ(received, text);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(listing(), "games.fifo");
}

// A device of the test's own where it may make one (as root), so that a fault
// replaces no device of the system; else the system's.
std::string device(const fs::path& folder, const char* name, unsigned minor) {
    // The name and the minor number must describe the same device, as the fallback goes by the
    // name alone: null with 3 and full with 7, both under major 1 on Linux.
    const std::string own = (folder / name).string();
    if (mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return own;
    return std::string("/dev/") + name;
}

// The full device can be opened but fails each write for lack of space, so the check accepts it
// and only replace_text_file can report the error.
TEST_F(TextFiles, ADeviceIsWrittenInPlaceAndItsFailureSaid) {
    const std::string null = device(folder_, "null", 3), full = device(folder_, "full", 7);
    std::string error;
    EXPECT_TRUE(check_writable_file(null, error)) << error;
    EXPECT_TRUE(replace_text_file(null, "nothing to keep\n", error)) << error;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null))) << null;
    EXPECT_TRUE(check_writable_file(full, error)) << error;
    EXPECT_FALSE(replace_text_file(full, "no room\n", error));
    // The quote and colon before the reason require the message to name the file first.
    EXPECT_NE(error.find("': No space left on device"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full))) << full;
}

TEST_F(TextFiles, WhatCannotBeWrittenIsRefusedWithTheReason) {
    fs::create_directories(folder_ / "folder");
    fs::create_symlink("folder", path("folder-link"));
    write(path("kept.pdn"), "kept\n");
    fs::permissions(path("kept.pdn"), fs::perms::owner_read);
    const bool root = geteuid() == 0;  // root writes a read-only file all the same
    const struct {
        std::string path;
        bool writable;
        const char* reason;
    } cases[] = {
        {"", false, "no file name given"},
        {path("folder"), false, "is a directory, not a file"},
        {path("folder-link"), false, "is a directory, not a file"},
        {path("missing/games.pdn"), false, "does not exist"},
        {path("kept.pdn"), root, "the file is read-only"},
        {path("new.pdn"), true, ""},
        {"-", true, ""},
    };
    // `reason` counts only where `writable` is false. For kept.pdn that depends on the user
    // running the test.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(check_writable_file(c.path, error), c.writable) << c.path << ": " << error;
        if (!c.writable) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
        }
        // Writing to "-" would print into the test's own output, and kept.pdn must keep its text
        // for the comparison at the end, which root could otherwise overwrite.
        if (c.path == "-" || c.path == path("kept.pdn")) continue;
        // A directory is never written over, whatever the check said.
        error.clear();
        const bool replaced = replace_text_file(c.path, "text\n", error);
        EXPECT_EQ(replaced, c.writable) << c.path << ": " << error;
    }
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(path("folder"))));
    // The refused write must not have replaced the link to the folder with a file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("folder-link"))));
    EXPECT_TRUE(fs::is_empty(folder_ / "folder"));
    EXPECT_EQ(content(path("kept.pdn")), "kept\n");
    EXPECT_EQ(content(path("new.pdn")), "text\n");
}

TEST_F(TextFiles, ReadingSaysWhyItCannot) {
    write(path("games.pdn"), "games\n");
    const struct {
        std::string path;
        bool readable;
        const char* text_or_reason;
    } cases[] = {
        {path("games.pdn"), true, "games\n"},
        {path("absent.pdn"), false, "No such file or directory"},
        {folder_.string(), false, "is a directory, not a file"},
    };
    // Reading whole and opening as a stream must agree on each path. `text_or_reason` is the full
    // content for a readable file, otherwise a part of the error.
    for (const auto& c : cases) {
        std::string text, error;
        EXPECT_EQ(read_text_file(c.path, text, error), c.readable) << c.path << ": " << error;
        if (c.readable) {
            EXPECT_EQ(text, c.text_or_reason);
        } else {
            EXPECT_NE(error.find(c.text_or_reason), std::string::npos) << c.path << ": " << error;
        }
        FILE* file = open_read_file(c.path, error);
        EXPECT_EQ(file != nullptr, c.readable) << c.path;
        // In the two refused cases `file` is null, so close_read_file must accept null.
        close_read_file(file);
    }
}

// The standard input of a call replaced by `input` for its duration.
template <typename Call>
void with_standard_input(const std::string& input, Call call) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The whole input is written before anyone reads, so it must fit into the pipe's buffer, or
    // this call would wait forever. This is the POSIX write, not the fixture's helper.
    ASSERT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the last writing end closed, the reader meets end of file after the input instead of
    // waiting for more.
    close(ends[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    call();
    dup2(saved, STDIN_FILENO);
    close(saved);
    // Reading to the end leaves the end-of-file flag set on stdin; cleared here, the next call can
    // read its own input.
    std::clearerr(stdin);
}

TEST(StandardStreams, DashReadsStandardInput) {
    with_standard_input("[Event \"piped\"]\n1. 22-18 *\n", [] {
        std::string text, error;
        EXPECT_TRUE(read_text_file("-", text, error)) << error;
        EXPECT_EQ(text, "[Event \"piped\"]\n1. 22-18 *\n");
    });
    with_standard_input("streamed", [] {
        std::string error;
        FILE* file = open_read_file("-", error);
        EXPECT_EQ(file, stdin);
        close_read_file(file);  // standard input stays open
        char buffer[16] = {};
        // Sixteen bytes are asked for and the eight of "streamed" arrive before end of file; the
        // zeroed rest of the buffer ends the string for the comparison below.
        EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stdin), 8u);
        EXPECT_STREQ(buffer, "streamed");
    });
}

TEST(StandardStreams, DashWritesStandardOutput) {
    std::string error;
    EXPECT_TRUE(is_stream_output("-"));
    testing::internal::CaptureStdout();
    // This text may still sit in stdio's buffer when the replacement starts; the expected output
    // requires it to come out first.
    std::printf("before ");
    const bool written = replace_text_file("-", "the text\n", error);
    // The capture ends before the expectations, so that a failure message is not swallowed by it.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(out, "before the text\n");
}

// Standard output sent to `device` while `call` runs.
template <typename Call>
void with_standard_output(const char* device, Call call) {
    // Text printed earlier is flushed while descriptor 1 is still the real output; otherwise it
    // would end up in the device.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(device, O_WRONLY);
    // A failure here returns before standard output has been redirected.
    ASSERT_GE(fd, 0) << device;
    dup2(fd, STDOUT_FILENO);
    close(fd);
    call();
    // What the call left buffered is flushed while the device is still in place, not into the
    // restored output. That flush can fail and set the error flag again, hence the second
    // clearerr.
    std::clearerr(stdout);
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

TEST(StandardStreams, AFailedStandardOutputIsSaid) {
    with_standard_output("/dev/full", [] {
        std::string error;
        EXPECT_FALSE(replace_text_file("-", "no room\n", error));
        EXPECT_EQ(error, "cannot write to standard output: No space left on device");
        // What replace_text_file failed to write is not kept to fail again.
        error.clear();
        EXPECT_TRUE(flush_standard_output(error)) << error;
        // Printed text that never arrives is found at the end.
        std::printf("a line\n");
        // A line-buffered stdout can fail inside printf already, a fully buffered one only at the
        // flush; the failure must be reported either way.
        EXPECT_FALSE(flush_standard_output(error));
        EXPECT_EQ(error, "cannot write to standard output: No space left on device");
    });
    // The same line sent to a device that accepts it must succeed, so no error from the full
    // device may linger in stdout.
    with_standard_output("/dev/null", [] {
        std::printf("a line\n");
        std::string error;
        EXPECT_TRUE(flush_standard_output(error)) << error;
    });
}

// Both the folder and the file have Cyrillic names, and one string goes through check, write and
// read, so all three must take its bytes for the same file.
TEST_F(TextFiles, CyrillicNamesAreReadAndWritten) {
    fs::create_directories(path_of(path("Партии")));
    const std::string file = path("Партии/Аннотация.pdn");
    std::string error, text;
    ASSERT_TRUE(check_writable_file(file, error)) << error;
    ASSERT_TRUE(replace_text_file(file, "1. 22-18 *\n", error)) << error;
    ASSERT_TRUE(read_text_file(file, text, error)) << error;
    EXPECT_EQ(text, "1. 22-18 *\n");
}

}  // namespace
}  // namespace tavrin::host
