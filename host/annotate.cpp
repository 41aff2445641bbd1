/*
 * Takes a PDN collection from text to annotated text, and joins the outputs of shards.
 * choose_games fills a run, analyse_games cuts it into tasks and fills in the analyses, and
 * annotated_text writes what was found. A task reports in lines of text whether it runs in this
 * process or in a worker, and AnalysisCollector reads those lines back into the run, so both ways
 * share one path. merge_annotated needs no run and works on the texts alone.
 */
#include "host/annotate.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "engine/builtin.h"

namespace tavrin::host {
namespace {

// The line before each game of a shard's output: "%annotated-game 12 of 40".
// A PDN reader passes over it, as over any line that starts with '%'.
constexpr std::string_view SHARD_GAME_LINE = "%annotated-game ";

// Reads the whole number that starts `text`, ending at a space or the end,
// and moves `text` past it and that space.
bool read_number(std::string_view& text, size_t& value) {
    // from_chars takes digits without a sign or leading space: "12 of 40" gives 12 and leaves "of
    // 40". On false `text` has not moved, though `value` may hold the digits read, as for "12x".
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc() || (end != text.data() + text.size() && *end != ' ')) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (!text.empty()) text.remove_prefix(1);
    return true;
}

// A line break inside a reason would cut the "failed" line in two when take_lines splits a
// worker's output.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// True also for a game with no positions, which therefore counts as analysed without a search.
bool fully_analysed(const AnnotatedGame& game) {
    return std::all_of(game.analysis.positions.begin(), game.analysis.positions.end(),
                       [](const PositionAnalysis& position) { return position.done; });
}

// Takes in what the tasks hand back, and counts what is done.
class AnalysisCollector {
public:
    // Sizes each analysis to its game's positions, the range take_line checks an index against.
    // The run, `stop` and `progress` must outlive the collector.
    AnalysisCollector(AnnotateRun& run, const int* stop, const AnnotateProgressReport& progress)
        : run_(run), stop_(stop), report_(progress) {
        progress_.games = run.games.size();
        for (AnnotatedGame& game : run.games) {
            game.analysis = GameAnalysis{};
            game.analysis.positions.resize(game.record.game.positions.size());
            progress_.positions += game.record.game.positions.size();
        }
    }

    // One line: "position GAME INDEX ANALYSIS" or "failed GAME REASON".
    void take_line(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t game = 0, index = 0;
        if (line.starts_with("failed ")) {
            line.remove_prefix(7);
            // A search that a stop ended is no failure of the game.
            if (read_number(line, game) && game < run_.games.size() && !builtin::stop_raised(stop_) &&
                run_.games[game].error.empty())
                run_.games[game].error = std::string(line);
            return;
        }
        if (!line.starts_with("position ")) return;
        line.remove_prefix(9);
        if (!read_number(line, game) || game >= run_.games.size() || !read_number(line, index)) return;
        AnnotatedGame& annotated = run_.games[game];
        std::vector<PositionAnalysis>& positions = annotated.analysis.positions;
        if (index >= positions.size() || positions[index].done ||
            !read_position_analysis(line, annotated.record.game.positions[index], positions[index]))
            return;
        ++progress_.positions_done;
        progress_.finished = nullptr;
        if (fully_analysed(annotated)) {
            ++progress_.games_done;
            // Assessed before the report goes out, so that a listener given `finished` finds the
            // game's assessment already made.
            assess_game(annotated.record.game, annotated.analysis);
            progress_.finished = &annotated;
        }
        if (report_) report_(progress_);
    }

    // The whole lines of `output` beyond `consumed`, which moves past them.
    void take_lines(const std::string& output, size_t& consumed) {
        // A last line without its '\n' waits for more output: with "position 0 0 x\nposi"
        // `consumed` goes from 0 to 15 and "posi" is left for the next call.
        for (size_t end; (end = output.find('\n', consumed)) != std::string::npos; consumed = end + 1)
            take_line(std::string_view(output).substr(consumed, end - consumed));
    }

private:
    AnnotateRun& run_;
    const int* stop_;
    const AnnotateProgressReport& report_;
    AnnotateProgress progress_;
};

void analyse_in_workers(AnnotateRun& run, const std::vector<AnnotateTask>& tasks, const AnnotateOptions& options,
                        const PositionSearch& search, const PositionSearch& deeper, const int* stop,
                        AnalysisCollector& collector) {
    // One offset for each task, shared by `poll` and `ended`, so that lines taken while a process
    // ran are not taken again when it ends.
    std::vector<size_t> consumed(tasks.size(), 0);
    const auto job_of = [&](size_t index) {
        // The task is copied into the closure, as `index` is gone once job_of returns. The index
        // given with task_option is a place in `tasks`, so it has meaning only for a list built in
        // the same order.
        return WorkerJob{[&run, &search, &deeper, task = tasks[index]](const WorkerWrite& write) {
                             run_annotate_task(run, task, search, deeper, write);
                         },
                         {options.worker.task_option, std::to_string(index)},
                         options.worker.output_option,
                         options.worker.standard_input};
    };
    const WorkerEnded ended = [&](size_t index, bool ok, const std::string& output, const std::string& error) {
        // The remaining lines come first: a "failed" line among them sets the game's own reason,
        // which the general one below does not replace.
        collector.take_lines(output, consumed[index]);
        AnnotatedGame& game = run.games[tasks[index].game];
        if (!ok && !builtin::stop_raised(stop) && game.error.empty())
            game.error = "its analysis process failed: " + error;
    };
    const WorkerPoll poll = [&](const std::vector<WorkerProcess>& running) {
        for (const WorkerProcess& process : running) collector.take_lines(process.output, consumed[process.index]);
        return builtin::stop_raised(stop);
    };
    run_worker_processes(tasks.size(), static_cast<size_t>(options.jobs), job_of, ended, poll);
}

}  // namespace

// Gathers into `chosen` and moves it to `run` at the end, so a false return leaves `run` as it
// was. True does not promise a game: `games` is empty when those chosen were broken or
// options.game belongs to another shard.
bool choose_games(PdnReader& reader, const AnnotateOptions& options, AnnotateRun& run, std::string& error) {
    AnnotateRun chosen;
    const int shards = std::max(1, options.shards);
    int total = 0;
    for (PdnGameText text; reader.next(text);) {
        ++total;
        if (options.game > 0 && text.number != options.game) continue;
        // Shard 2 of 3 keeps games 2, 5, 8 and so on: (5 - 1) % 3 is 1, as is 2 - 1.
        if ((text.number - 1) % shards != options.shard - 1) continue;
        // The games are read as recorded, whatever their length.
        PdnGame game = read_pdn_game_text(text, 0);
        if (!game.readable) {
            chosen.skipped.push_back(game.error);
            continue;
        }
        if (!game.warning.empty()) chosen.warnings.push_back(game.warning);
        chosen.converted = chosen.converted || text.converted;
        chosen.games.push_back({game.number, std::move(game.record), {}, {}});
    }
    // The loop also ends when reading fails, so the error is looked at before `total`, which would
    // then be short of the collection's true size.
    if (!reader.error().empty()) {
        error = reader.error();
        return false;
    }
    if (total == 0) {
        error = "no game in the PDN text";
        return false;
    }
    if (options.game > total) {
        error = "there is no game " + std::to_string(options.game) + ": the text holds " + std::to_string(total) +
                (total == 1 ? " game" : " games");
        return false;
    }
    chosen.collection_games = total;
    run = std::move(chosen);
    return true;
}

bool choose_games(std::string_view text, const AnnotateOptions& options, AnnotateRun& run, std::string& error) {
    PdnReader reader(text);
    return choose_games(reader, options, run, error);
}

std::vector<AnnotateTask> annotate_tasks(const AnnotateRun& run, int jobs) {
    std::vector<AnnotateTask> tasks;
    // With 4 jobs, 4 games make 4 whole-game tasks, while 3 games are split into one task per
    // position. Testing jobs <= 1 first keeps a negative value from the cast, where it would
    // become huge.
    const bool by_game = jobs <= 1 || run.games.size() >= static_cast<size_t>(jobs);
    for (size_t game = 0; game < run.games.size(); ++game) {
        if (by_game) {
            tasks.push_back({game, 0, true});
            continue;
        }
        for (size_t position = 0; position < run.games[game].record.game.positions.size(); ++position)
            tasks.push_back({game, position, false});
    }
    return tasks;
}

void run_annotate_task(const AnnotateRun& run, const AnnotateTask& task, const PositionSearch& search,
                       const PositionSearch& deeper, const std::function<void(std::string_view)>& hand_back) {
    const Game& game = run.games[task.game].record.game;
    const size_t first = task.whole_game ? 0 : task.position;
    const size_t end = task.whole_game ? game.positions.size() : task.position + 1;
    const std::string game_word = std::to_string(task.game);
    // Made once for the task, so one wrapper serves all positions of a whole game and is not
    // shared with another task.
    const PositionSearch remembering = remembering_search(search);
    for (size_t index = first; index < end; ++index) {
        PositionAnalysis analysis;
        std::string error;
        if (!analyse_position(game, index, remembering, deeper, analysis, error)) {
            hand_back("failed " + game_word + " " + one_line(error) + "\n");
            return;
        }
        hand_back("position " + game_word + " " + std::to_string(index) + " " +
                  position_analysis_text(game.positions[index], analysis) + "\n");
    }
}

void analyse_games(AnnotateRun& run, const AnnotateOptions& options, const PositionSearch& search,
                   const PositionSearch& deeper, const int* stop, const AnnotateProgressReport& progress) {
    AnalysisCollector collector(run, stop, progress);
    // Must follow the making of the collector, whose constructor empties the analyses and would
    // wipe what the database gave.
    if (options.database != nullptr)
        for (AnnotatedGame& game : run.games)
            probe_game(game.record.game, *options.database, game.analysis, run.database_error);
    const std::vector<AnnotateTask> tasks = annotate_tasks(run, options.jobs);
    if (options.jobs <= 1) {
        for (const AnnotateTask& task : tasks) {
            if (builtin::stop_raised(stop)) break;
            run_annotate_task(run, task, search, deeper, [&](std::string_view line) {
                line.remove_suffix(line.ends_with('\n') ? 1 : 0);
                collector.take_line(line);
            });
        }
    } else {
        analyse_in_workers(run, tasks, options, search, deeper, stop, collector);
    }
    run.stopped = builtin::stop_raised(stop);
    // take_line has assessed only the finished games; this reaches those a stop or a failure left
    // in part. Finished games pass through assess_game a second time.
    for (AnnotatedGame& game : run.games) assess_game(game.record.game, game.analysis);
}

std::string annotated_text(const AnnotateRun& run, const AnnotateOptions& options, const std::string& annotator) {
    std::string text;
    for (const AnnotatedGame& game : run.games) {
        // Leaves out a game with nothing to show, yet keeps one without assessed moves when all
        // its positions are done.
        if (game.analysis.moves.empty() && !fully_analysed(game)) continue;
        GameRecord record = game.record;
        const bool algebraic = options.algebraic || (!options.numeric && record.in_letters);
        annotate_record(record, game.analysis, annotator, algebraic);
        if (options.shards > 1)
            text += std::string(SHARD_GAME_LINE) + std::to_string(game.number) + " of " +
                    std::to_string(run.collection_games) + "\n";
        text += write_pdn(record, algebraic);
    }
    return text;
}

bool merge_annotated(const std::vector<ShardOutput>& shards, std::string& merged, std::vector<int>& missing,
                     std::string& error) {
    // The views point into the shards' texts and nothing is copied until `merged` is filled. The
    // map's order by number puts the games in the collection's order.
    std::map<size_t, std::string_view> games;  // by number, each its text after its line
    size_t total = 0;
    for (const ShardOutput& shard : shards) {
        const std::string_view text = shard.text;
        const std::string where = "'" + shard.name + "'";
        // A `number` of 0 means that no game line has been met in this shard, so a game line may
        // not carry 0 itself.
        size_t number = 0, start = 0;
        const auto close_game = [&](size_t end) {
            if (number > 0) games[number] = text.substr(start, end - start);
        };
        int line_number = 0;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            std::string_view line = text.substr(at, end - at);
            ++line_number;
            if (line.ends_with('\r')) line.remove_suffix(1);
            if (line.starts_with(SHARD_GAME_LINE)) {
                // Closed before read_number overwrites `number`, and before the check for a
                // repeat, which thereby also finds a number used twice in one shard.
                close_game(at);
                line.remove_prefix(SHARD_GAME_LINE.size());
                size_t of = 0;
                // On "12 of 40", 12 goes to `number`, "of " is cut off, 40 goes to `of` and
                // nothing may be left. substr(3) is reached only once the line is known to start
                // with "of ".
                if (!read_number(line, number) || !line.starts_with("of ") || !read_number(line = line.substr(3), of) ||
                    !line.empty() || number == 0 || number > of) {
                    error = where + ", line " + std::to_string(line_number) + ": a bad game line";
                    return false;
                }
                if (total != 0 && of != total) {
                    error = where + " comes from another collection: of " + std::to_string(of) +
                            " games, the inputs before it of " + std::to_string(total);
                    return false;
                }
                if (games.count(number) != 0) {
                    error = where + " holds game " + std::to_string(number) + " again";
                    return false;
                }
                total = of;
                // When the game line ends the text without a '\n', end + 1 lies beyond the text
                // and substr would throw; the limit gives an empty game instead.
                start = std::min(end + 1, text.size());
            } else if (number == 0 && line.find_first_not_of(" \t") != std::string_view::npos) {
                error = where + " is no output of tavrin annotate --shard: its games follow no '" +
                        std::string(SHARD_GAME_LINE) + "N of T' line";
                return false;
            }
            at = end + 1;
        }
        close_game(text.size());
    }
    // The outputs are touched only from here on, so a false return leaves both as they were.
    // Without any game line `total` is 0: the result is an empty text, nothing missing, and true.
    merged.clear();
    for (const auto& [number, game] : games) merged += game;
    missing.clear();
    for (size_t number = 1; number <= total; ++number)
        if (games.count(number) == 0) missing.push_back(static_cast<int>(number));
    return true;
}

}  // namespace tavrin::host
