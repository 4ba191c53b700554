// The thinking lines of the xboard driver and of the console, behind the thinking output.
#include "search/report.h"
#include "position/current.h"

#include <cstdio>

#include "core/options.h"
#include "search/search.h"

constexpr int XBOARD_LINES = 1, CONSOLE_LINES = 2;

void printthinking(int mode, const iteration_report &r) {
    // Composed first so that the line reaches the unbuffered stream in one write.
    char line[2048];
    int len;
    if (mode == XBOARD_LINES)
        len = snprintf(line, sizeof line, "%d %d %u %llu", r.depth, r.score, r.elapsed_ms / 10,
                       (unsigned long long)r.nodes);
    else
        len = snprintf(line, sizeof line, "%3d  %5d  %8u  %9llu", r.depth, r.score,
                       r.elapsed_ms / 100, (unsigned long long)r.nodes);
    if (!cfg::show_only_pv)
        len += snprintf(line + len, sizeof line - len, " Phs:%d Phx:%d", pos.phase[pos.side],
                        pos.phase[pos.xside]);
    for (int k = 0; k < r.pv_length && len < int(sizeof line) - 16; ++k)
        len += snprintf(line + len, sizeof line - len, " %s", movetext(r.pv[k]));
    // The protocol's marks of a fail high and a fail low: the last character of the line.
    if (mode == XBOARD_LINES && r.bound != score_bound::exact)
        len += snprintf(line + len, sizeof line - len, "%c",
                        r.bound == score_bound::lower ? '!' : '?');
    fputs(line, stdout);
    fputs("\n", stdout);
    fflush(stdout);
}

static void xboardline(const iteration_report &r) {
    printthinking(XBOARD_LINES, r);
}

static void consoleheader() {
    printf("ply  score      time      nodes pv\n");
}

static void consoleline(const iteration_report &r) {
    printthinking(CONSOLE_LINES, r);
}

const thinking_output SILENT_OUTPUT = {nullptr, nullptr};
const thinking_output XBOARD_OUTPUT = {nullptr, xboardline, xboardline};
const thinking_output CONSOLE_OUTPUT = {consoleheader, consoleline};
