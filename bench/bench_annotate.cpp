// Positions per second of tavrin annotate at the default depth, with one
// job (the searches in this process) and two (worker processes); the ratio of
// the two is the speed-up of --jobs. One iteration annotates a whole game, so
// a run takes a few minutes.
#include <benchmark/benchmark.h>

#include <string>

#include "host/annotate.h"

namespace tavrin {
namespace {

// An engine game of 48 moves (97 positions), decided in the ending.
constexpr const char* GAME =
    "[Event \"Tavrin match\"]\n[Result \"0-1\"]\n\n"
    "1. 24-20 12-16 2. 27-24 8-12 3. 22-17 10-15 4. 23-19 16x23 5. 26x10 6x15\n"
    "6. 24-19 15x24 7. 20x27 12-16 8. 28-24 7-10 9. 17-13 1-6 10. 25-22 10-15\n"
    "11. 22-18 15x22 12. 24-19 16x23 13. 27x25 11-15 14. 30-26 4-8 15. 32-27 15-19\n"
    "16. 21-17 3-7 17. 26-22 7-10 18. 31-26 8-11 19. 25-21 9-14 20. 29-25 19-24\n"
    "21. 27x20 2-7 22. 26-23 11-15 23. 23-19 15x24 24. 20x27 7-11 25. 27-24 11-15\n"
    "26. 24-20 15-19 27. 22-18 14x23 28. 17-14 10x17 29. 21x14 23-27 30. 13-9 6x13\n"
    "31. 14-10 27-31 32. 20-16 19x12 33. 10-7 13-17 34. 7-3 17-21 35. 3-7 21x30\n"
    "36. 7-11 30-19 37. 11-25 12-16 38. 25-21 31-26 39. 21-14 19-28 40. 14-21 16-19\n"
    "41. 21-7 19-23 42. 7-2 23-27 43. 2-11 27-31 44. 11-8 28-10 45. 8-25 10-14\n"
    "46. 25-21 26-17 47. 21-30 17-26 48. 30x9 5x14 0-1\n";

void BM_AnnotateGame(benchmark::State& state) {
    host::AnnotateOptions options;
    options.jobs = static_cast<int>(state.range(0));
    const host::PositionSearch search = host::builtin_search(host::DEFAULT_ANNOTATE_DEPTH, 0, nullptr);
    const host::PositionSearch deeper =
        host::builtin_search(host::check_depth(host::DEFAULT_ANNOTATE_DEPTH), 0, nullptr);
    size_t positions = 0;
    for (auto _ : state) {
        host::AnnotateRun run;
        std::string error;
        if (!host::choose_games(GAME, options, run, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        host::analyse_games(run, options, search, deeper, nullptr, {});
        for (const host::AnnotatedGame& game : run.games) positions += game.analysis.positions.size();
    }
    state.counters["positions/s"] = benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnnotateGame)->ArgName("jobs")->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tavrin
