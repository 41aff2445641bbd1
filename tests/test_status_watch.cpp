// The status buffer watched while an engine writes into it, as the command
// line and the web server watch it: each new text handed on once, an empty
// buffer never, and nothing at all asked of a watch that wants no line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/status_watch.h"

namespace tavrin::host {
namespace {

using namespace std::chrono_literals;

// Writes `text` as one step for a reader: the first character goes in last,
// so that until then the buffer reads as empty.
void write_status(EngineStatus& status, const std::string& text) {
    std::atomic_ref<char>(status[0]).store('\0');
    for (size_t i = 1; i <= text.size(); ++i) std::atomic_ref<char>(status[i]).store(i < text.size() ? text[i] : '\0');
    std::atomic_ref<char>(status[0]).store(text[0]);
}

struct Lines {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> texts;

    void add(const std::string& text) {
        std::lock_guard lock(mutex);
        texts.push_back(text);
        changed.notify_all();
    }
    bool wait_for_count(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return texts.size() >= count; });
    }
};

TEST(StatusWatch, HandsOnEachNewTextOnce) {
    const std::string first = "[thinking] [depth 1] [move 22-18]", second = "[thinking] [depth 2] [move 23-19]";
    EngineStatus status{};
    Lines lines;
    {
        const StatusWatch watch(
            status, [&](const std::string& text) { lines.add(text); }, 1ms);
        write_status(status, first);
        ASSERT_TRUE(lines.wait_for_count(1));
        write_status(status, first);  // the same text again is no new line
        write_status(status, second);
        ASSERT_TRUE(lines.wait_for_count(2));
        // Some polls with the text unchanged.
        std::this_thread::sleep_for(20ms);
    }
    std::lock_guard lock(lines.mutex);
    EXPECT_EQ(lines.texts, (std::vector<std::string>{first, second}));
}

TEST(StatusWatch, AWatchThatWantsNoLineReadsNothing) {
    EngineStatus status{};
    write_status(status, "[thinking] [depth 1] [move 22-18]");
    // Polls enough to find the text, had it a thread: an empty callback
    // called there would end the process.
    const StatusWatch watch(status, nullptr, 1ms);
    std::this_thread::sleep_for(20ms);
}

}  // namespace
}  // namespace tavrin::host
