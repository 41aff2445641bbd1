// The board's games on disk: one PDN collection file that every game played
// or loaded on the board is saved to as it goes, so that a game outlives the
// server's memory of it and its restarts. Each game the board wrote carries a
// key of its own in a tag (GAME_KEY_TAG); games of the file without one are
// someone else's and are written back exactly as they were read. The file is
// always written whole, through a temporary file renamed over it, on a thread
// of the store's own: a save only queues the game's text.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::web {

// The tags the board writes into its own games.
inline constexpr const char* GAME_KEY_TAG = "TavrinKey";
inline constexpr const char* GAME_SAVED_TAG = "TavrinSaved";  // "2027-01-02 06:10:00", UTC

// What the list of stored games shows of one.
struct StoredGame {
    std::string key;
    std::string white, black, result, date;
    std::string saved;  // GAME_SAVED_TAG's value: the newest first
    int plies = 0;
    bool readable = true;
};

// Where the games are kept when no file is named: $XDG_DATA_HOME/tavrin or
// ~/.local/share/tavrin on Linux, %APPDATA%\Tavrin on Windows, each with
// games.pdn. Empty, with the reason, when the environment names no such folder.
std::string default_games_path(std::string& error);

// The time now as GAME_SAVED_TAG writes it.
std::string saved_now();

class GameStore {
public:
    // Called on the store's thread once the text saved has reached the file
    // (an empty error) or failed to.
    using Done = std::function<void(const std::string& error)>;

    // Reads the games already in the file (none when it does not exist yet;
    // its folder is made when missing). Null with the reason when the file
    // cannot be kept: unreadable, a directory, unwritable, or text that is no
    // PDN; such a file is never written.
    static std::unique_ptr<GameStore> open(const std::string& path, std::string& error);
    ~GameStore();  // the writes queued are done first
    GameStore(const GameStore&) = delete;
    GameStore& operator=(const GameStore&) = delete;

    const std::string& path() const { return path_; }

    // The game `key` is now `text` (one game of PDN, with its key tag): it
    // replaces the game's earlier text in place, or joins the file at its end.
    void save(const std::string& key, std::string text, const StoredGame& summary, Done done = {});
    // The stored text of game `key`; false when the file has no such game.
    bool find(const std::string& key, std::string& text);
    // The board's games, the newest first, from the `from`th (0-based), at
    // most `limit` of them; `total` receives how many there are.
    std::vector<StoredGame> list(size_t from, size_t limit, size_t& total);
    // Waits until every save queued so far has been written or has failed.
    void flush();

private:
    // The file in pieces: the board's games, and between them everything
    // else, as it was read.
    struct Piece {
        std::string text;
        std::string key;  // empty for a piece that is not the board's game
        StoredGame summary;
    };

    explicit GameStore(std::string path);
    void write_loop();

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::vector<Piece> pieces_;
    std::map<std::string, size_t> by_key_;
    std::vector<Done> waiting_;  // of the saves not yet written
    uint64_t queued_ = 0, done_ = 0;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace tavrin::web
