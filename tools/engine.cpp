// Engine set-up for the tools: options, keys, tables and the two allocated tables.
#include "tools/engine.h"

#include <cstdio>
#include <cstdlib>

#include "eval/eval.h"
#include "search/search.h"
#include "shell/config.h"
#include "shell/shell.h"

constexpr unsigned TOOL_KEY_SEED = 1;
constexpr uint32_t MAX_TT_MEGABYTES = 4294;

void applyweights() {
    setpiecevalues(cfg::pawn, cfg::knight, cfg::bishop, cfg::rook, cfg::queen);
    queen_knight_tandem = cfg::bishop + cfg::tandem - cfg::knight;
    scalemobility();
}

// The tables the engine would allocate; a tool runs without one it cannot have.
static void alloctables() {
    const uint32_t mb = uint32_t(cfg::transposition_tables_size);
    if (cfg::use_transposition && mb >= 1 && mb <= MAX_TT_MEGABYTES) {
        tt_buckets = mb * 1000000u / TT_BUCKET_BYTES;
        transposition_table = static_cast<tt_bucket *>(calloc(tt_buckets, sizeof(tt_bucket)));
    }
    if (!transposition_table) cfg::use_transposition = 0;
    int changed;
    const uint32_t n = cachesizepowerof2(uint32_t(cfg::evaluation_cache_size), &changed);
    if (cfg::use_evaluation_cache && n > 0) {
        eval_cache = static_cast<eval_cache_entry *>(calloc(n, sizeof(eval_cache_entry)));
        eval_cache_mask = n - 1;
    }
    if (!eval_cache) cfg::use_evaluation_cache = 0;
}

bool toolengine(const char *options_path, int tt_megabytes) {
    FILE *f = fopen(options_path, "r");
    if (!f) {
        fprintf(stderr, "cannot open option file %s\n", options_path);
        return false;
    }
    resetoptions();
    const int has_evaluation = readoptions(f);
    fclose(f);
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

void newgame() {
    positionreset();
    computephase();
}

int legalmoves(move out[MOVES_PER_PLY]) {
    ply = 0;
    first_move[0] = 0;
    genmoves();
    checkcondition();
    int n = 0;
    for (int i = first_move[0]; i < first_move[1]; ++i) {
        const move m = move_stack[i].m;
        if (!makemove(m)) continue;
        unmakemove();
        out[n++] = m;
    }
    return n;
}
