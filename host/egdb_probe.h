// Looking positions up in the endgame database's files: one block read per
// position not in the cache, safe to call from several threads.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/board.h"
#include "host/egdb_file.h"
#include "host/egdb_index.h"
#include "host/position_text.h"

namespace tavrin::host::egdb {

// The user's folder of the database: $XDG_DATA_HOME/tavrin/egdb or
// ~/.local/share/tavrin/egdb, %APPDATA%\Tavrin\egdb on Windows. Empty, with
// the reason, when the environment names no such folder.
std::string default_folder(std::string& error);

class Database {
public:
    explicit Database(std::string folder, size_t cache_blocks = 1024);

    const std::string& folder() const { return folder_; }
    // The most pieces of which the folder holds every slice (open_database sets it).
    int pieces() const { return pieces_; }
    void set_pieces(int pieces) { pieces_ = pieces; }

    // The value of a position for the side to move. False with the reason
    // when its slice is not in the folder or its file is refused. A side
    // without pieces has lost.
    bool probe(const PieceSets& sets, int side, Value& value, std::string& error);

    struct Figures {
        uint64_t probes = 0, block_reads = 0;
    };
    Figures figures();

private:
    SliceFile* open_slice(const Material& material, std::string& error);

    std::string folder_;
    int pieces_ = 0;
    size_t cache_blocks_;
    std::mutex lock_;
    std::map<int, std::unique_ptr<SliceFile>> files_;
    std::map<int, std::string> refused_;  // the reason a slice's file was refused
    using Cached = std::pair<uint64_t, std::vector<Value>>;
    std::list<Cached> recent_;  // the most recent first
    std::unordered_map<uint64_t, std::list<Cached>::iterator> cached_;
    Figures figures_;
};

// The database in `folder`, or in the default folder when `folder` is empty;
// null when the folder does not hold every slice of 2 pieces at least, so
// that a command goes on without it. `error` says why there is none.
std::unique_ptr<Database> open_database(const std::string& folder, std::string& error);

// A position's value with the moves that keep it: the shortest win, the
// longest loss, or a move that keeps the draw.
struct ProbeResult {
    Value value = DRAW;
    std::vector<Move> best;
};

bool probe_position(Database& database, const Position& position, ProbeResult& result, std::string& error);

// "White wins in 13 moves (25 plies)", "drawn", "Black wins in 1 move (1 ply)":
// moves are the plies rounded up to whole moves of the winner.
std::string value_words(Value value, int side);

}  // namespace tavrin::host::egdb
