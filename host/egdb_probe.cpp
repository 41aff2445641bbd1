/*
 * Looks positions up in the slice files and turns the values into best moves and words.
 * Database::probe turns a position to its stored mirror, settles a forced capture by probing the
 * positions after it, and otherwise takes the value from one block, kept in a cache that drops the
 * least recently used. A slice's file is opened at its first probe, and the outcome, good or bad,
 * is kept as long as the Database. One mutex guards the open files, the cache and the counters.
 * open_database finds how many pieces the folder covers, and probe_position compares a position
 * with those one move later.
 */
#include "host/egdb_probe.h"

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <utility>

#include "board/legal_moves.h"
#include "host/game.h"
#include "host/text_file.h"

namespace tavrin::host::egdb {
namespace {}  // namespace

std::string default_folder(std::string& error) {
#if defined(_WIN32)
    const wchar_t* data = _wgetenv(L"APPDATA");
    if (data == nullptr || *data == L'\0') {
        error = "APPDATA is not set: name the folder with --dir D";
        return "";
    }
    return utf8_of(std::wstring_view(data)) + "\\Tavrin\\egdb";
#else
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/tavrin/egdb";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        error = "neither XDG_DATA_HOME nor HOME is set: name the folder with --dir D";
        return "";
    }
    return std::string(home) + "/.local/share/tavrin/egdb";
#endif
}

// At least one block is kept, so that the block just read is not dropped at once.
Database::Database(std::string folder, size_t cache_blocks)
    : folder_(std::move(folder)), cache_blocks_(cache_blocks < 1 ? 1 : cache_blocks) {}

// The caller must hold lock_, as both maps are read and changed here. The pointer stays owned by
// files_, from which nothing is erased, so it can be used after the lock is released. A refusal is
// remembered with its reason: a file put right later is not seen by this Database.
SliceFile* Database::open_slice(const Material& material, std::string& error) {
    const int key = material_key(material);
    if (const auto found = files_.find(key); found != files_.end()) return found->second.get();
    if (const auto found = refused_.find(key); found != refused_.end()) {
        error = found->second;
        return nullptr;
    }
    auto file = std::make_unique<SliceFile>();
    if (!file->open(slice_path(folder_, material), material, error)) {
        refused_[key] = error;
        return nullptr;
    }
    return (files_[key] = std::move(file)).get();
}

bool Database::probe(const PieceSets& position, int to_move, Value& value, std::string& error) {
    // This ends the recursion through captures: when the last piece is taken, the side to move
    // next has none and gets value 1, a loss in 0 plies.
    if (side_pieces(position, to_move) == 0) {
        value = value_of_plies(0);
        return true;
    }
    // Men on their crowning row and squares held twice have no number.
    if ((position.white & position.black) != 0 || (position.kings & ~(position.white | position.black)) != 0 ||
        (position.white & ~position.kings & 0xfu) != 0 || (position.black & ~position.kings & 0xf0000000u) != 0) {
        error = "no game reaches this position";
        return false;
    }
    Material material = material_of(position);
    if (!valid_material(material)) {
        error = "no slice holds a position without pieces of both sides";
        return false;
    }
    // A slice's mirror is stored in its place.
    PieceSets sets = position;
    // Board and side are swapped together, so the value found is still that of the side to move
    // and needs no conversion.
    int side = to_move;
    if (!stored_material(material)) {
        material = mirror_material(material);
        sets = mirror_sets(position);
        side = opponent(to_move);
    }
    SliceFile* file = nullptr;
    {
        // The lock covers only this block, because the capture branch calls probe again and a
        // std::mutex must not be locked twice by one thread. The positions after captures
        // therefore count as probes too.
        const std::lock_guard<std::mutex> guard(lock_);
        ++figures_.probes;
        file = open_slice(material, error);
    }
    if (file == nullptr) return false;
    // A capture's value is not stored: its captures lead into slices of
    // fewer pieces, looked up in turn.
    MoveList list;
    int count = 0;
    if (must_capture(sets, side, list, count)) {
        std::string lower_error;
        const LowerValue lower = [&](const PieceSets& after, int next, Value& v) {
            return probe(after, next, v, lower_error);
        };
        if (value_from_captures(sets, side, list, count, file->results_only(), lower, value)) return true;
        error = lower_error;
        return false;
    }
    const uint64_t index = index_of(material, sets, side);
    const uint32_t block = static_cast<uint32_t>(index / BLOCK_POSITIONS);
    // The material key fills the upper 32 bits and the block the lower, so blocks of different
    // slices cannot collide: block 2 of KMvK is 0x110100000002.
    const uint64_t cache_key = uint64_t(static_cast<uint32_t>(material_key(material))) << 32 | block;
    // Held through the read as well: threads share the slice's one file stream, and a block looked
    // up and missed here cannot be added by another thread meanwhile.
    const std::lock_guard<std::mutex> guard(lock_);
    if (const auto found = cached_.find(cache_key); found != cached_.end()) {
        // splice moves the list node without copying it or invalidating iterators, so the one in
        // cached_ stays good.
        recent_.splice(recent_.begin(), recent_, found->second);
        value = found->second->second[index % BLOCK_POSITIONS];
        return true;
    }
    std::vector<Value> values;
    if (!file->read_block(block, values, error)) return false;
    ++figures_.block_reads;
    // Taken before the vector is moved into the cache, after which `values` can no longer be
    // relied on.
    value = values[index % BLOCK_POSITIONS];
    recent_.emplace_front(cache_key, std::move(values));
    cached_[cache_key] = recent_.begin();
    if (recent_.size() > cache_blocks_) {
        // The map entry goes first, since its key is read from the list node that pop_back
        // destroys. One block is added per miss, so dropping one is enough.
        cached_.erase(recent_.back().first);
        recent_.pop_back();
    }
    return true;
}

std::unique_ptr<Database> open_database(const std::string& folder, std::string& error) {
    std::string where = folder;
    if (where.empty()) where = default_folder(error);
    if (where.empty()) return nullptr;
    int pieces = 1;
    // A piece count is accepted only if all smaller ones were: with 2, 3 and 5 whole but 4
    // incomplete, the result is 3. Files are merely opened for reading here; their contents are
    // checked when a probe first needs them.
    for (int n = 2; n <= 7; ++n) {
        bool whole = true;
        for (const Material& material : slices_up_to(n)) {
            if (material.pieces() != n || !stored_material(material)) continue;
            std::string missing;
            FILE* file = open_read_file(slice_path(where, material), missing);
            if (file == nullptr) {
                whole = false;
                break;
            }
            close_read_file(file);
        }
        if (!whole) break;
        pieces = n;
    }
    if (pieces < 2) {
        error = "no endgame database in " + where;
        return nullptr;
    }
    auto database = std::make_unique<Database>(where);
    database->set_pieces(pieces);
    return database;
}

Database::Figures Database::figures() {
    const std::lock_guard<std::mutex> guard(lock_);
    return figures_;
}

// Needs the value of every position one move later, so a single failed probe fails the whole call;
// result.value may already be set by then.
bool probe_position(Database& database, const Position& position, ProbeResult& result, std::string& error) {
    const PieceSets sets = sets_of_board(position.board);
    if (!database.probe(sets, position.side, result.value, error)) return false;
    result.best.clear();
    MoveList list;
    const int count = legal_moves(position, list);
    std::vector<Value> after(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Position next = play_move(position, list[i]);
        if (!database.probe(sets_of_board(next.board), next.side, after[static_cast<size_t>(i)], error)) return false;
    }
    // The moves whose position after gives the value found: one ply more.
    for (int i = 0; i < count; ++i) {
        const Value v = after[static_cast<size_t>(i)];
        bool keeps = false;
        // Values after a move are the opponent's. A win in 25 plies is kept only by moves that
        // leave the opponent a loss in 24, which makes it the shortest win; for a loss the same
        // test picks the longest defence.
        if (result.value == DRAW) keeps = v == DRAW;
        else if (!has_distance(result.value) || !has_distance(v))
            keeps = is_win(result.value) ? is_loss(v) : v != DRAW;  // the result kept, its distance unknown
        else keeps = plies_of(v) + 1 == plies_of(result.value);
        if (keeps) result.best.push_back(list[i]);
    }
    return true;
}

std::string value_words(Value value, int side) {
    if (value == DRAW) return "drawn";
    const int winner = is_win(value) ? side : opponent(side);
    // Must come before the plies are used: WIN_NO_DISTANCE would otherwise read as a win in 65533
    // plies.
    if (!has_distance(value)) return std::string(side_name(winner)) + " wins";
    const int plies = plies_of(value);
    if (plies == 0) return std::string(side_name(winner)) + " has won: " + side_name(side) + " has no move";
    // The winner makes the last move, so a win in 25 plies takes 13 of the winner's moves, and a
    // loss in 24 plies takes 12 of the opponent's.
    const int moves = (plies + 1) / 2;
    return std::string(side_name(winner)) + " wins in " + std::to_string(moves) +
           (moves == 1 ? " move (" : " moves (") + std::to_string(plies) + (plies == 1 ? " ply)" : " plies)");
}

}  // namespace tavrin::host::egdb
