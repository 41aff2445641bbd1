// tavrin annotate's work: the games of a PDN collection analysed position by
// position, in worker processes when there are several jobs, and written back
// annotated in the collection's order; the outputs of shards merged.
//
// Every search depends on its position and settings alone (engine_search.h),
// so with a depth the annotation is the same for any number of jobs and
// shards. A database of many games splits across the jobs by game; fewer games
// than jobs split by position.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/game_analysis.h"
#include "host/pdn.h"
#include "host/worker_process.h"

namespace tavrin::host {

// The depth of each search unless another is asked for: a game of 60 moves
// (121 positions) then takes about a minute on one core, at about half a
// second a position.
inline constexpr int DEFAULT_ANNOTATE_DEPTH = 15;

struct AnnotateOptions {
    int jobs = 1;
    int game = 0;  // one game of the collection (1-based), 0 for all
    // This run takes games k (1-based) with (k - 1) % shards == shard - 1.
    int shard = 1, shards = 1;
    // The notation of the moves written: each game's own as read, unless
    // one of these asks for letters or numbers in every game.
    bool algebraic = false;
    bool numeric = false;
    // Windows: the games' text when it came from standard input, which the
    // worker processes read again as theirs.
    WorkerCommandLine worker;
    // The endgame database that judges the positions it holds (probe_game),
    // looked at here and never in a worker: null for none.
    egdb::Database* database = nullptr;
};

// One game chosen for annotation.
struct AnnotatedGame {
    int number = 0;  // its place in the collection
    GameRecord record;
    GameAnalysis analysis;
    std::string error;  // why its analysis failed, when it did
};

struct AnnotateRun {
    std::vector<AnnotatedGame> games;   // the readable games chosen, in the collection's order
    std::vector<std::string> skipped;   // the broken ones, each with its number and reason
    std::vector<std::string> warnings;  // games read only in part, each with why
    int collection_games = 0;           // games in the whole collection
    bool converted = false;             // a game chosen was read as Windows-1251
    bool stopped = false;
    std::string database_error;  // the first position the database could not read, why
};

struct AnnotateProgress {
    size_t games = 0, games_done = 0;
    size_t positions = 0, positions_done = 0;
    const AnnotatedGame* finished = nullptr;  // the game just finished, if one was
};
using AnnotateProgressReport = std::function<void(const AnnotateProgress&)>;

// The games of a collection that the options choose, read a game at a time:
// the others are passed over without being replayed. False with the reason
// when there are none to annotate (an empty text, no game N) or the file
// cannot be read. A broken game goes into `skipped` with its reason, and the
// others are annotated.
bool choose_games(PdnReader& reader, const AnnotateOptions& options, AnnotateRun& run, std::string& error);
// The same of a PDN text.
bool choose_games(std::string_view text, const AnnotateOptions& options, AnnotateRun& run, std::string& error);

// A unit of work: a whole game, or one position of a game.
struct AnnotateTask {
    size_t game;      // into AnnotateRun::games
    size_t position;  // with !whole_game
    bool whole_game;
};
std::vector<AnnotateTask> annotate_tasks(const AnnotateRun& run, int jobs);

// Does one task, handing back a line for each position as it is analysed
// ("position GAME INDEX ANALYSIS"), and one naming the failure when a search
// fails ("failed GAME REASON"). A move that `search` would mark is checked
// with `deeper` when that is set (analyse_position).
void run_annotate_task(const AnnotateRun& run, const AnnotateTask& task, const PositionSearch& search,
                       const PositionSearch& deeper, const std::function<void(std::string_view)>& hand_back);

// Analyses the chosen games: in this process with one job, else each task in a
// worker process, up to `jobs` at a time. A raised `*stop` ends the work: what
// was finished is kept and `run.stopped` is set. `progress` (when set) hears
// of each position and game finished.
void analyse_games(AnnotateRun& run, const AnnotateOptions& options, const PositionSearch& search,
                   const PositionSearch& deeper, const int* stop, const AnnotateProgressReport& progress);

// The annotated PDN of the run in the collection's order: each game analysed
// whole, and a game analysed in part with what there is. A shard's games each
// follow a line naming their place in the collection, for the merge.
std::string annotated_text(const AnnotateRun& run, const AnnotateOptions& options, const std::string& annotator);

// A shard's output and the name it goes by in messages.
struct ShardOutput {
    std::string name;
    std::string text;
};

// The games of shards' outputs in the collection's order, as one run would
// have written them; `missing` receives the numbers of the collection's games
// that no shard holds (skipped or not analysed). False with the reason when a
// text is no shard output or two hold the same game.
bool merge_annotated(const std::vector<ShardOutput>& shards, std::string& merged, std::vector<int>& missing,
                     std::string& error);

}  // namespace tavrin::host
