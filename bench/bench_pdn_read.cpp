// Reading a large PDN collection from a file, as `tavrin annotate` and the
// board's list of games do: 100,000 games of random legal moves from the
// start, 30 to 80 plies, with the seven standard tags and a few comments,
// NAGs and variations, written once to a temporary file. Each benchmark
// gives its speed in MB of the file a second and the peak of the process's
// resident memory while it reads, above what the process held before.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "host/game.h"
#include "host/notation.h"
#include "host/pdn.h"

namespace tavrin {
namespace {

constexpr int GAMES = 100000;
constexpr unsigned SEED = 27;
constexpr int CHOSEN_GAME = 90000;

// A game of random legal moves from the start, `plies` long or to its end.
host::Game random_game(std::mt19937& random, int plies) {
    host::Position start;
    std::string error;
    host::parse_fen(host::START_FEN, start, error);
    host::Game game = host::new_game(start);
    for (int i = 0; i < plies && game.outcome == host::Outcome::ongoing; ++i) {
        MoveList list;
        const int count = host::legal_moves(host::current_position(game), list);
        host::add_move(game, list[random() % static_cast<unsigned>(count)]);
    }
    return game;
}

// A comment, a NAG or a variation on some of the moves, as annotated games
// have them: about one game in three has one or more.
void annotate(host::GameRecord& record, std::mt19937& random) {
    const host::Game& game = record.game;
    if (game.moves.empty() || random() % 3 != 0) return;
    const int notes = 1 + static_cast<int>(random() % 3);
    for (int n = 0; n < notes; ++n) {
        const size_t ply = random() % game.moves.size();
        host::MoveNote& note = host::note_of(record, ply);
        switch (random() % 3) {
            case 0: note.comments.push_back("the only way to keep the centre"); break;
            case 1: note.nags.push_back(1 + static_cast<int>(random() % 6)); break;
            default: {
                // Another legal move here, and a reply to it.
                const host::Position& before = game.positions[ply];
                MoveList list;
                const int count = host::legal_moves(before, list);
                host::PdnLine line;
                line.number = static_cast<int>(ply / 2) + 1;
                line.side = before.side;
                host::Position at = before;
                for (int k = 0; k < 2; ++k) {
                    host::PdnMove move;
                    move.move = list[random() % static_cast<unsigned>(count)];
                    move.legal = true;
                    move.text = host::move_text(move.move, false);
                    at = host::play_move(at, move.move);
                    line.moves.push_back(std::move(move));
                    if (host::legal_moves(at, list) == 0) break;
                }
                note.variations.push_back(std::move(line));
            }
        }
    }
}

std::string collection_text(int games, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    for (int number = 1; number <= games; ++number) {
        host::GameRecord record;
        record.game = random_game(random, 30 + static_cast<int>(random() % 51));
        record.tags = {{"Event", "Club championship"},
                       {"Site", "Moscow"},
                       {"Date", "2024.05." + std::to_string(1 + number % 28)},
                       {"Round", std::to_string(1 + number % 11)},
                       {"White", "Player " + std::to_string(number % 97)},
                       {"Black", "Player " + std::to_string(number % 89)},
                       {"Result", "*"}};
        host::set_record_result(record, record.game.outcome, "");
        annotate(record, random);
        text += host::write_pdn(record, false);
    }
    return text;
}

// The collection, written once for all the benchmarks and removed at exit.
class CollectionFile {
public:
    CollectionFile() {
        std::error_code code;
        path_ = (std::filesystem::temp_directory_path(code) /
                 ("tavrin-bench-" + std::to_string(static_cast<long>(process_id())) + ".pdn"))
                    .string();
        const std::string text = collection_text(GAMES, SEED);
        std::ofstream out(path_, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        ok_ = static_cast<bool>(out);
        size_ = text.size();
    }
    ~CollectionFile() { std::remove(path_.c_str()); }
    CollectionFile(const CollectionFile&) = delete;
    CollectionFile& operator=(const CollectionFile&) = delete;

    const std::string& path() const { return path_; }
    size_t size() const { return size_; }
    bool ok() const { return ok_; }

private:
    static long process_id() {
#if defined(__linux__)
        return static_cast<long>(getpid());
#else
        return 0;
#endif
    }
    std::string path_;
    size_t size_ = 0;
    bool ok_ = false;
};

const CollectionFile& collection() {
    static const CollectionFile file;
    return file;
}

// The process's resident memory in kB: now, and its peak since the last
// reset_peak(). Linux only; 0 elsewhere.
long status_kb(const char* field) {
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
#else
    (void)field;
#endif
    return 0;
}

// Starts the peak over at the memory held now (Linux 4.0 and later).
bool reset_peak() {
#if defined(__linux__)
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
#else
    return false;
#endif
}

// Measures the peak memory of what runs between its making and finish().
class PeakMemory {
public:
    PeakMemory() : reset_(reset_peak()), before_kb_(status_kb("VmRSS")) {}
    void finish(benchmark::State& state) const {
        const long peak_kb = status_kb("VmHWM");
        state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
        state.counters["peak_rise_MB"] = static_cast<double>(peak_kb - before_kb_) / 1024.0;
        if (!reset_) state.SetLabel("peak of the whole process");
    }

private:
    bool reset_;
    long before_kb_;
};

void set_rate(benchmark::State& state, size_t bytes) {
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// Every game split off and replayed, as `tavrin annotate` reads a collection.
void BM_PdnReadCollection(benchmark::State& state) {
    const CollectionFile& file = collection();
    if (!file.ok()) {
        state.SkipWithError("cannot write the collection");
        return;
    }
    const PeakMemory peak;
    for (auto _ : state) {
        host::PdnReader reader;
        std::string error;
        if (!reader.open(file.path(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        int readable = 0;
        size_t moves = 0;
        for (host::PdnGameText text; reader.next(text);) {
            const host::PdnGame game = host::read_pdn_game_text(text, host::DEFAULT_MOVE_CAP);
            readable += game.readable;
            moves += game.record.game.moves.size();
        }
        if (readable != GAMES) {
            state.SkipWithError(("read " + std::to_string(readable) + " games").c_str());
            return;
        }
        benchmark::DoNotOptimize(moves);
    }
    peak.finish(state);
    set_rate(state, file.size());
}
BENCHMARK(BM_PdnReadCollection)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// The tags of every game without replaying its moves, as the board lists a
// collection's games.
void BM_PdnReadTags(benchmark::State& state) {
    const CollectionFile& file = collection();
    if (!file.ok()) {
        state.SkipWithError("cannot write the collection");
        return;
    }
    const PeakMemory peak;
    for (auto _ : state) {
        host::PdnReader reader;
        std::string error;
        if (!reader.open(file.path(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        size_t tags = 0;
        for (host::PdnGameText text; reader.next(text);) tags += host::read_pdn_tags(text).size();
        if (tags != 7u * GAMES) {
            state.SkipWithError(("read " + std::to_string(tags) + " tags").c_str());
            return;
        }
    }
    peak.finish(state);
    set_rate(state, file.size());
}
BENCHMARK(BM_PdnReadTags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// `tavrin annotate --game 90000`: the games before it split off, not replayed.
void BM_PdnFindGame(benchmark::State& state) {
    const CollectionFile& file = collection();
    if (!file.ok()) {
        state.SkipWithError("cannot write the collection");
        return;
    }
    const PeakMemory peak;
    for (auto _ : state) {
        host::GameRecord record;
        int total = 0;
        std::string error;
        if (!host::read_pdn_file_game(file.path(), CHOSEN_GAME, host::DEFAULT_MOVE_CAP, record, total, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (total != GAMES || record.game.moves.empty()) {
            state.SkipWithError("not the game asked for");
            return;
        }
    }
    peak.finish(state);
    set_rate(state, file.size());
}
BENCHMARK(BM_PdnFindGame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tavrin
