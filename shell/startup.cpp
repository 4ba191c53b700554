// Start-up (options, keys, tables, the two allocated tables, banner) and the console menu.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "position/position.h"
#include "search/search.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "testmode/testmode.h"

constexpr int MENU_WORD_BYTES = 256;
constexpr uint32_t MAX_TT_MEGABYTES = 4294; // the budget in bytes must fit in 32 bits

int loadoptionfile(const char *path) {
    printf("Load option file...");
    FILE *f = fopen(path, "r");
    if (!f) {
        printf("cannot open option file.\n");
        return 0;
    }
    int has_evaluation = readoptions(f);
    fclose(f);
    if (has_evaluation) deriveevaluation();
    printf("done\n");
    return 1;
}

void deriveevaluation() {
    setpiecevalues(cfg::pawn, cfg::knight, cfg::bishop, cfg::rook, cfg::queen);
    queen_knight_tandem = cfg::bishop + cfg::tandem - cfg::knight;
}

uint32_t cachesizepowerof2(uint32_t n, int *changed) {
    *changed = 0;
    if (n == 0 || (n & (n - 1)) == 0) return n;
    uint64_t lower = 1;
    while (lower * 2 < n) lower *= 2;
    uint64_t upper = n > 0x7FFFFFFFu ? 0x80000000u : lower * 2;
    uint32_t chosen = uint32_t((upper - lower) / 2 >= n - lower ? lower : upper);
    printf("Eval cache size is not a power of two; %u is near your request and it is a power of "
           "two\n",
           chosen);
    *changed = 1;
    return chosen;
}

int resizetranspositiontable(uint32_t megabytes) {
    free(transposition_table);
    transposition_table = nullptr;
    tt_buckets = 0;
    if (megabytes < 1 || megabytes > MAX_TT_MEGABYTES) {
        printf("Transposition table size must be 1 to %u; running without the table.\n",
               MAX_TT_MEGABYTES);
        return 0;
    }
    uint32_t budget = megabytes * 1000000u;
    tt_buckets = budget / TT_BUCKET_BYTES;
    transposition_table = static_cast<tt_bucket *>(calloc(tt_buckets, sizeof(tt_bucket)));
    if (!transposition_table) {
        printf("Insufficient memory available\n");
        tt_buckets = 0;
        return 0;
    }
    if (cfg::verbose)
        printf("Requested %u bytes; allocated %u items of %d bytes (%u bytes)\n", budget,
               tt_buckets, TT_BUCKET_BYTES, tt_buckets * uint32_t(TT_BUCKET_BYTES));
    return 1;
}

// Allocates the evaluation cache, a power of two of entries, or running without it.
static void allocevalcache() {
    if (!cfg::use_evaluation_cache) return;
    int changed;
    uint32_t n = cachesizepowerof2(uint32_t(cfg::evaluation_cache_size), &changed);
    if (n == 0) {
        printf("Evaluation cache size must be at least 1; running without the cache.\n");
        cfg::use_evaluation_cache = 0;
        return;
    }
    cfg::evaluation_cache_size = int32_t(n);
    eval_cache = static_cast<eval_cache_entry *>(calloc(n, sizeof(eval_cache_entry)));
    eval_cache_mask = n - 1;
    if (!eval_cache) {
        printf("Insufficient memory available\n");
        cfg::use_evaluation_cache = 0;
        return;
    }
    if (cfg::verbose)
        printf("Allocated %llu bytes for evaluation cache\n",
               (unsigned long long)n * sizeof(eval_cache_entry));
}

static void freetables() {
    free(transposition_table);
    transposition_table = nullptr;
    free(eval_cache);
    eval_cache = nullptr;
}

static void banner() {
    printf("\n===========================\n");
    printf("Orvan %s chess engine\n", ORVAN_VERSION);
    printf("by the Orvan developers\n");
    printf("===========================\n\n");
    printf("%s \n", "Plays under xboard and WinBoard (protocol 2)");
    printf("%s \n", "Questions and bug reports: see the README");
}

// Reads one white-space delimited word into buf (size bytes); a longer word is read whole
// and comes back empty. 0 at the end of input.
static int readword(char *buf, int size) {
    int c;
    do c = getchar();
    while (isspace(c));
    if (c == EOF) return 0;
    int n = 0, overlong = 0;
    for (; c != EOF && !isspace(c); c = getchar()) {
        if (n < size - 1)
            buf[n++] = char(c);
        else
            overlong = 1;
    }
    buf[overlong ? 0 : n] = '\0';
    return 1;
}

// The console menu; returns when the user quits, input ends or a protocol driver returns.
static void menu() {
    char word[MENU_WORD_BYTES];
    for (;;) {
        printf("\nType test to enter in testing mode\n");
        printf("Type quit to exit\n");
        printf("Orvan> ");
        // End of input, at the prompt or in the testing mode, counts as quit.
        if (!readword(word, sizeof word)) break;
        if (strcmp(word, "test") == 0) {
            if (testmode() == 1) break;
        } else if (strcmp(word, "xboard") == 0) {
            xboard();
            return;
        } else if (strcmp(word, "uci") == 0) {
            uci();
            return;
        } else if (strcmp(word, "quit") == 0) {
            break;
        }
    }
    printf("\nBye!!\n");
}

int orvanmain() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    printf("Initialization, please wait\n");
    loadoptionfile("option.ini");
    initkeys();
    if (cfg::verbose) printf("Init Data and Bitboard stuff...");
    inittables();
    scalemobility();
    if (cfg::verbose) printf("done\n");
    if (cfg::use_transposition) resizetranspositiontable(uint32_t(cfg::transposition_tables_size));
    allocevalcache();
    banner();
    menu();
    freetables();
    return 0;
}
