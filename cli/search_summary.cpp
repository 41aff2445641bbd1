/*
 * Words a SearchReport as two independent phrases; wherever they read report.last they have first
 * tested report.figures, so no depth is shown for a search without a finished iteration.
 */
#include "cli/search_summary.h"

#include <cstdio>

namespace tavrin::cli {

std::string search_figures(const host::SearchReport& report, int side) {
    if (!report.figures) return "no iteration finished";
    const host::StatusLine& line = report.last;
    char text[160];
    std::snprintf(text, sizeof text, "depth %d, eval %+d for %s, the side to move (%lld nodes)", line.depth, line.eval,
                  host::side_name(side), line.nodes);
    return text;
}

std::string search_note(const host::SearchReport& report) {
    // Tested first, so a forced move hides a stop.
    if (report.forced) return "forced move: the only legal one";
    if (!report.stopped) return {};
    if (!report.figures) return "stopped before the first iteration finished";
    return "stopped: the figures are those of depth " + std::to_string(report.last.depth) +
           ", the last iteration that finished";
}

}  // namespace tavrin::cli
