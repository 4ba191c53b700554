// Engine set-up for the tools: options, keys, tables and the two allocated tables.
#include "tools/engine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/inifile.h"
#include "core/options.h"
#include "eval/eval.h"
#include "search/search.h"
#include "search/timeman.h"
#include "shell/shell.h"

constexpr unsigned TOOL_KEY_SEED = 1;

void applyweights() {
    deriveevaluation();
    scalemobility();
}

bool toolengine(const char *options_path, int tt_megabytes) {
    FILE *f = fopen(options_path, "r");
    if (!f) {
        fprintf(stderr, "cannot open option file %s\n", options_path);
        return false;
    }
    resetoptions();
    std::string notes;
    const int has_evaluation = readoptions(f, &notes, options_path);
    fclose(f);
    fputs(notes.c_str(), stderr);
    if (!has_evaluation) {
        fprintf(stderr, "%s has no [Evaluation] section\n", options_path);
        return false;
    }
    if (tt_megabytes) cfg::transposition_tables_size = tt_megabytes;
    seededkeys(TOOL_KEY_SEED);
    inittables();
    applyweights();
    alloctables();
    return true;
}

void unlimitedclock() {
    searcher.time_mode = TIME_PER_PERIOD;
    time_budget = INT_MAX;
    timereset();
    game_clock.infinite = 1;
    search_limit = TIME_UNLIMITED;
}

void newgame() {
    positionreset();
    computephase(pos);
}
