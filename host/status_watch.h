// The lines an engine writes into its status buffer while it searches, read
// from a thread of its own: the engine has no other way to report progress,
// so board programs read the buffer as it changes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/engine_calls.h"

namespace tavrin::host {

// The text now in the buffer. The engine may be writing at that moment, so a
// text is only trusted when two reads in a row agree.
std::string read_status_buffer(EngineStatus& status);

// Lives for one getmove call: hands `on_line` each new text of the buffer,
// on the watching thread, never two in a row the same. Lines of iterations
// that end within one poll of each other are not all seen. An empty
// `on_line` wants no line: the buffer is not read.
class StatusWatch {
public:
    StatusWatch(EngineStatus& status, std::function<void(const std::string&)> on_line,
                std::chrono::milliseconds poll = std::chrono::milliseconds(25));
    ~StatusWatch();
    StatusWatch(const StatusWatch&) = delete;
    StatusWatch& operator=(const StatusWatch&) = delete;

private:
    void watch();

    EngineStatus& status_;
    std::function<void(const std::string&)> on_line_;
    std::chrono::milliseconds poll_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace tavrin::host
