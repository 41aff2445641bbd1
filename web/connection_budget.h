// How many connections the server keeps open at once. Each holds a file
// descriptor, and a process has only so many: past a cap set below that
// limit, a new connection closes the one that has waited longest for a
// request (idle) to take its place, and is itself refused when none is idle,
// so that silent clients cannot lock out the ones that ask something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace tavrin::web {

class ConnectionBudget {
public:
    explicit ConnectionBudget(size_t cap) : cap_(cap < 1 ? 1 : cap) {}

    struct Admission {
        bool admitted = false;
        const void* close = nullptr;  // the idle connection to close for it; null for none
    };
    // A new connection, idle (waiting for its first request) or not. The one
    // to close is forgotten here at once.
    Admission admit(const void* key, bool idle);
    // A connection starts or ends waiting for a request.
    void set_idle(const void* key, bool idle);
    void remove(const void* key);

    size_t cap() const { return cap_; }
    size_t open() const { return open_.size(); }

private:
    size_t cap_;
    uint64_t ticks_ = 0;
    // For each connection: since when it is idle, 0 while it is busy.
    std::map<const void*, uint64_t> open_;
};

// Raises the process's soft limit of open files toward its hard one (POSIX;
// nothing elsewhere) and returns the soft limit then in force, 0 when unknown.
size_t raise_descriptor_limit();

// The connections the server keeps for a descriptor limit: `reserve` below
// it, for the files, the listener and the engine's own; 0 limit, no cap.
size_t connection_cap(size_t descriptor_limit, size_t reserve);

}  // namespace tavrin::web
