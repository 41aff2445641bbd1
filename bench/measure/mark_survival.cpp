// How many of the marks of an annotated PDN a deeper search confirms: each
// marked move and the engine's move given beside it are searched again to
// --depth, and the move marked by those figures.
//   tavrin_mark_survival --depth D [--cap S] FILE.pdn
// Prints a line for each mark: given, held, grown, shrunk, vanished, and
// unverified: those whose searches --cap seconds of real time cut short (a
// search of many kings can take an hour).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/engine_search.h"
#include "host/game_analysis.h"
#include "host/pdn.h"
#include "host/text_file.h"

namespace {

using namespace tavrin;
using namespace tavrin::host;

int severity(int nag) { return nag == NAG_DUBIOUS ? 1 : nag == NAG_MISTAKE ? 2 : nag == NAG_BLUNDER ? 3 : 0; }

struct Tally {
    int given = 0, held = 0, grown = 0, shrunk = 0, vanished = 0, unverified = 0;
};

// Raises `*stop` when `seconds` pass before it is dropped.
class Watchdog {
public:
    Watchdog(double seconds, int* stop)
        : thread_([this, seconds, stop] {
              std::unique_lock lock(mutex_);
              if (!wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; })) *stop = 1;
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    int depth = 0;
    double cap = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) depth = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--cap") == 0 && i + 1 < argc) cap = std::atof(argv[++i]);
        else path = argv[i];
    }
    if (depth <= 0 || path == nullptr) {
        std::fprintf(stderr, "usage: tavrin_mark_survival --depth D [--cap S] FILE.pdn\n");
        return 2;
    }
    std::string text, error;
    std::vector<GameRecord> records;
    if (!read_text_file(path, text, error) || !read_pdn(text, 0, records, error)) {
        std::fprintf(stderr, "tavrin_mark_survival: %s\n", error.c_str());
        return 2;
    }
    static int stop = 0;
    const PositionSearch search = builtin_search(depth, 0, &stop);
    Tally tallies[4];  // by the mark given: ?!, ?, ??, and all
    for (const GameRecord& record : records) {
        const Game& game = record.game;
        for (size_t i = 0; i < record.notes.size() && i < game.moves.size(); ++i) {
            const EngineNote& note = record.notes[i].engine;
            const int given = severity(note.nag);
            if (given == 0 || note.line.empty()) continue;
            const Position& position = game.positions[i];
            SearchResult engines, played;
            bool searched = false;
            {
                stop = 0;
                std::optional<Watchdog> watchdog;
                if (cap > 0) watchdog.emplace(cap, &stop);
                searched = position_value(play_move(position, note.line.front()), search, engines, error) &&
                           position_value(play_move(position, game.moves[i]), search, played, error);
            }
            if (!searched && error != "stopped") {
                std::fprintf(stderr, "tavrin_mark_survival: %s\n", error.c_str());
                return 1;
            }
            const int deeper = searched ? severity(mark_of_move(-engines.score, -played.score, false)) : -1;
            for (Tally* tally : {&tallies[given - 1], &tallies[3]}) {
                ++tally->given;
                if (deeper < 0) {
                    ++tally->unverified;
                    continue;
                }
                tally->held += deeper == given;
                tally->grown += deeper > given;
                tally->shrunk += deeper < given && deeper > 0;
                tally->vanished += deeper == 0;
            }
        }
    }
    const char* const names[] = {"?!", "?", "??", "all"};
    for (int m = 0; m < 4; ++m) {
        const Tally& t = tallies[m];
        std::printf("%-3s given %d held %d grown %d shrunk %d vanished %d unverified %d\n", names[m], t.given, t.held,
                    t.grown, t.shrunk, t.vanished, t.unverified);
    }
    return 0;
}
