// What the server tells the terminal it runs in: games started and ended,
// errors, and when verbose the engine's lines tagged by game. The web layer
// writes to no terminal itself; the program says where the lines go.
#pragma once

#include <functional>
#include <string>

namespace tavrin::web {

struct ServerLog {
    std::function<void(const std::string& line)> write;  // null: the server says nothing
    bool verbose = false;                                // the engine's lines too

    void note(const std::string& line) const {
        if (write) write(line);
    }
};

}  // namespace tavrin::web
