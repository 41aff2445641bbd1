/*
 * Keeps a PDN file in memory as an ordered list of text pieces and rewrites the whole file after
 * games are saved. GameStore::open splits the text into keyed games and the stretches between
 * them, then starts the writer thread. A save changes the pieces and raises queued_; write_loop
 * joins them, writes without holding the lock and moves done_ up to the count it covered, which is
 * what flush waits for. Once the thread runs, the pieces, the index and the counters are touched
 * only under mutex_. Pieces are never removed or reordered, so the indexes in by_key_ stay valid.
 */
#include "web/game_store.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/game.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/text_file.h"

namespace tavrin::web {
namespace {

std::string without_trailing_space(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The first tag of that name wins; a missing tag and an empty one look the same to the caller.
std::string tag_value(const host::PdnTags& tags, std::string_view name) {
    for (const auto& [tag, value] : tags)
        if (tag == name) return value;
    return "";
}

StoredGame summary_of(const host::PdnGameText& text, const std::string& key) {
    StoredGame summary;
    summary.key = key;
    const host::PdnGame game = host::read_pdn_game_text(text, host::DEFAULT_MOVE_CAP);
    summary.white = tag_value(game.tags, "White");
    summary.black = tag_value(game.tags, "Black");
    summary.date = tag_value(game.tags, "Date");
    summary.saved = tag_value(game.tags, GAME_SAVED_TAG);
    summary.readable = game.readable;
    // A readable game's result comes from its replayed record, not from its Result tag; the tag is
    // used only when the moves cannot be read, and plies then stays 0.
    summary.result =
        game.readable ? host::outcome_text(host::record_outcome(game.record)) : tag_value(game.tags, "Result");
    if (game.readable) summary.plies = static_cast<int>(game.record.game.moves.size());
    return summary;
}

// The newlines that `text` lacks to end in a blank line.
std::string blank_line_after(const std::string& text) {
    // A game that opens the file needs no gap before it. Otherwise "x" lacks two newlines, "x\n"
    // lacks one and "x\n\n" none.
    if (text.empty()) return "";
    if (text.ends_with("\n\n") || text.ends_with("\r\n\r\n")) return "";
    return text.back() == '\n' ? "\n" : "\n\n";
}

}  // namespace

std::string default_games_path(std::string& error) {
#if defined(_WIN32)
    const wchar_t* data = _wgetenv(L"APPDATA");
    if (data == nullptr || *data == L'\0') {
        error = "APPDATA is not set: name the games file with --games FILE";
        return "";
    }
    return host::utf8_of(std::wstring_view(data)) + "\\Tavrin\\games.pdn";
#else
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/tavrin/games.pdn";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        error = "neither XDG_DATA_HOME nor HOME is set: name the games file with --games FILE";
        return "";
    }
    return std::string(home) + "/.local/share/tavrin/games.pdn";
#endif
}

// Uses UTC and a fixed width with the largest unit first, so that comparing two of these texts as
// strings also compares their times, which GameStore::list depends on.
std::string saved_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

GameStore::GameStore(std::string path) : path_(std::move(path)) {}

std::unique_ptr<GameStore> GameStore::open(const std::string& path, std::string& error) {
    if (path.empty() || host::is_standard_stream(path) || host::is_stream_output(path)) {
        error = "'" + path + "' is not a file the games can be kept in";
        return nullptr;
    }
    // A bare file name has an empty parent path, and there is then no folder to make.
    const std::filesystem::path folder = host::path_of(path).parent_path();
    std::error_code code;
    if (!folder.empty() && !std::filesystem::exists(folder, code)) {
        std::filesystem::create_directories(folder, code);
        if (code) {
            error = "cannot make the folder '" + host::utf8_of(folder) + "': " + code.message();
            return nullptr;
        }
    }
    // Reads and checks the file as a collection that games are added to: a
    // file that holds something other than PDN is refused, never rewritten.
    host::PdnCollection collection;
    if (!host::open_pdn_collection(path, collection, error)) return nullptr;

    std::unique_ptr<GameStore> store(new GameStore(path));
    const std::string& text = collection.earlier;
    size_t at = 0;
    host::PdnReader reader(text);
    for (host::PdnGameText game; reader.next(game);) {
        // A game that is skipped leaves at where it was, so its text falls into the next
        // in-between piece, or into the last one, and is written back unchanged.
        const std::string key = tag_value(host::read_pdn_tags(game), GAME_KEY_TAG);
        // Only a game whose text stands as it was read can be replaced in
        // place; a second game with the same key stays as it is.
        if (key.empty() || store->by_key_.contains(key)) continue;
        const std::string own = without_trailing_space(game.text);
        // Searching from at, the end of the last game taken, keeps the pieces in file order and
        // stops a repeated text from matching an earlier copy.
        const size_t found = text.find(own, at);
        if (found == std::string::npos) continue;
        if (found > at) store->pieces_.push_back({text.substr(at, found - at), "", {}});
        // The index is noted before the push, when size() is the place the new piece will take.
        store->by_key_[key] = store->pieces_.size();
        store->pieces_.push_back({own, key, summary_of(game, key)});
        at = found + own.size();
    }
    if (!reader.error().empty()) {
        error = "cannot read '" + path + "': " + reader.error();
        return nullptr;
    }
    // Whatever follows the last keyed game is kept too, so that the pieces joined together give
    // the text that was read.
    if (at < text.size()) store->pieces_.push_back({text.substr(at), "", {}});
    // The thread starts only after the pieces are complete, because they are built above without
    // the lock. It holds the raw pointer, which stays valid while the unique_ptr is moved about,
    // and the destructor joins the thread before the members go.
    store->writer_ = std::thread([raw = store.get()] { raw->write_loop(); });
    return store;
}

GameStore::~GameStore() {
    {
        // Set under the lock so that write_loop cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // When open gives up on a reader error the thread was never started, and there is nothing to
    // join.
    if (writer_.joinable()) writer_.join();
}

void GameStore::save(const std::string& key, std::string text, const StoredGame& summary, Done done) {
    std::lock_guard lock(mutex_);
    // Trimmed because the blank lines around a game live in pieces of their own; replacing a game
    // then leaves the spacing after it alone.
    text = without_trailing_space(std::move(text));
    StoredGame stored = summary;
    stored.key = key;
    if (const auto known = by_key_.find(key); known != by_key_.end()) {
        pieces_[known->second].text = std::move(text);
        pieces_[known->second].summary = std::move(stored);
    } else {
        std::string tail;
        // Gathers at least four characters from the end when there are that many, enough to
        // recognise "\r\n\r\n". One piece may not do: after a save the last piece is just "\n\n".
        for (auto piece = pieces_.rbegin(); piece != pieces_.rend() && tail.size() < 4; ++piece)
            tail.insert(0, piece->text);
        if (const std::string gap = blank_line_after(tail); !gap.empty()) pieces_.push_back({gap, "", {}});
        by_key_[key] = pieces_.size();
        pieces_.push_back({std::move(text), key, std::move(stored)});
        pieces_.push_back({"\n\n", "", {}});  // a blank line after each game, as write_pdn ends one
    }
    // Each save raises the counter, even one that replaces a text not yet written; several saves
    // may then be covered by a single write.
    ++queued_;
    if (done) waiting_.push_back(std::move(done));
    wake_.notify_one();
}

bool GameStore::find(const std::string& key, std::string& text) {
    std::lock_guard lock(mutex_);
    const auto known = by_key_.find(key);
    if (known == by_key_.end()) return false;
    // Puts back one newline, since the stored text was trimmed at its end.
    text = pieces_[known->second].text + "\n";
    return true;
}

std::vector<StoredGame> GameStore::list(size_t from, size_t limit, size_t& total) {
    std::lock_guard lock(mutex_);
    std::vector<size_t> own;
    for (const auto& [key, index] : by_key_) own.push_back(index);
    // The newest save first; of two saved in the same second, the later in the file.
    std::sort(own.begin(), own.end(), [this](size_t a, size_t b) {
        const std::string &saved_a = pieces_[a].summary.saved, &saved_b = pieces_[b].summary.saved;
        return saved_a != saved_b ? saved_a > saved_b : a > b;
    });
    // Counts all the keyed games before paging, so a from past the end gives an empty list with
    // the true total.
    total = own.size();
    std::vector<StoredGame> games;
    for (size_t i = from; i < own.size() && games.size() < limit; ++i) games.push_back(pieces_[own[i]].summary);
    return games;
}

void GameStore::flush() {
    std::unique_lock lock(mutex_);
    // Only saves queued before this call are waited for, so later ones cannot prolong the wait.
    // Called from a Done callback it would wait for ever, as done_ rises only after the callbacks
    // return.
    const uint64_t target = queued_;
    written_.wait(lock, [&] { return done_ >= target; });
}

void GameStore::write_loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || queued_ > done_; });
        // Stopping alone does not end the loop: saves still queued are written first.
        if (queued_ == done_) return;  // stopping, with nothing left to write
        std::string text;
        for (const Piece& piece : pieces_) text += piece.text;
        // The count is taken together with the text and the callbacks. A save that arrives during
        // the write raises queued_ above target, so the loop goes round again.
        const uint64_t target = queued_;
        std::vector<Done> done = std::move(waiting_);
        waiting_.clear();
        // Unlocked for the slow part, so that save, find and list need not wait for the disk and a
        // callback may call them.
        lock.unlock();
        std::string error;
        if (!host::replace_text_file(path_, text, error) && error.empty()) error = "the file could not be written";
        for (const Done& tell : done) tell(error);
        lock.lock();
        // Advances after a failed write as well, or flush would never return. The pieces keep the
        // text, so the next save writes it again.
        done_ = target;
        written_.notify_all();
    }
}

}  // namespace tavrin::web
