// The UCI protocol driver: options, positions, go with its limits, stop and ponderhit, info lines.
#include "shell/uci.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "eval/eval.h"
#include "search/input.h"
#include "search/search.h"
#include "search/timeman.h"
#include "shell/config.h"
#include "shell/shell.h"

constexpr int UCI_LINE_BYTES = INPUT_LINE_BYTES;
constexpr int WORD_BYTES = 64;
constexpr int32_t HASH_MIN_MB = 1, HASH_MAX_MB = 4294; // the table's byte count fits 32 bits
// A designed thinking without the time manager spends this share of a clock with no moves to go,
// as the xboard driver does for a game in sudden death.
constexpr int32_t SUDDEN_DEATH_SHARE = 30;
constexpr int32_t MOVE_TIME_PERMILLE = 950; // the designed "st" budget keeps 5 % in reserve

// ---- the search in progress ---------------------------------------------------------------------
// Set by the input handler and read after think() returns.
static struct {
    bool quit;          // "quit": the session ends after the bestmove
    bool stopped;       // "stop" arrived, or the input ended a search without limits
    bool pondering;     // a "go ponder" search that has had no "ponderhit" yet
    bool until_stopped; // no limit was given ("go infinite"): bestmove waits for "stop"
    bool timed;         // a clock or a move time was given
} go_state;
// A line read while a finished search waited for "stop": it is handled after the bestmove.
static char pending_line[UCI_LINE_BYTES];
// The arguments of the last position command, as far as they were played; set again when the
// piece values change.
static char last_position[UCI_LINE_BYTES] = "startpos";

// ---- reading the lines --------------------------------------------------------------------------
// The next blank-separated word of *text into word (WORD_BYTES - 1 characters of it at most),
// *text moved past it; false when only blanks are left.
static bool nextword(const char **text, char *word) {
    const char *p = *text + strspn(*text, " \t");
    const size_t n = strcspn(p, " \t");
    if (n == 0) return false;
    const size_t kept = std::min(n, size_t(WORD_BYTES - 1));
    memcpy(word, p, kept);
    word[kept] = '\0';
    *text = p + n;
    return true;
}

// Where the blank before the first whole word `word` of text is, or null.
static const char *findword(const char *text, const char *word) {
    const size_t n = strlen(word);
    for (const char *p = strchr(text, ' '); p; p = strchr(p + 1, ' '))
        if (!strncmp(p + 1, word, n) && (p[1 + n] == '\0' || p[1 + n] == ' ' || p[1 + n] == '\t'))
            return p;
    return nullptr;
}

// A whole decimal number and nothing else into *v; false when text is anything else.
static bool readnumber(const char *text, long *v) {
    char *end;
    errno = 0;
    *v = strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && *v >= INT_MIN && *v <= INT_MAX;
}

// ---- options -----------------------------------------------------------------------------------
// Bounds of the spin options by key; the rest are switches (0 or 1) or weights (WEIGHT_*).
struct spin_range {
    const char *key;
    int32_t min, max;
};
constexpr spin_range SPIN_RANGES[] = {
    {"aspiration_window", 1, 1000},
    {"pessimistic_depth", 0, 32},
    {"futility_margin", 0, 5000},
    {"ext_futility_margin", 0, 5000},
    {"pawn", 1, 5000},
    {"knight", 1, 5000},
    {"bishop", 1, 5000},
    {"rook", 1, 5000},
    {"queen", 1, 5000},
    {"opening_phase", 0, 7},
    {"ending_phase", 0, 7},
    {"knight_bad_mobility", 0, 400},
    {"bishop_bad_mobility", 0, 400},
    {"move_overhead", 0, 5000},
    {"time_start_percent", 0, 100},
};
constexpr int32_t WEIGHT_MIN = -1000, WEIGHT_MAX = 1000;

// The values option.ini gave, the defaults the "uci" reply announces.
static int32_t key_defaults[OPTION_KEY_COUNT];
static int32_t hash_default;
static bool ponder_default;

// The keys a GUI may set: the search and evaluation parameters and the clock's reserve.
static bool exposed(const option_key &k) {
    return !strcmp(k.section, "Search") || !strcmp(k.section, "Evaluation") ||
           !strcmp(k.key, "move_overhead");
}

static int32_t keyvalue(const option_key &k) {
    return k.width == 8 ? *static_cast<uint8_t *>(k.var) : *static_cast<int32_t *>(k.var);
}

// The key's bounds, widened to hold its default.
static spin_range keyrange(int index) {
    const option_key &k = option_keys[index];
    spin_range r = {k.key, WEIGHT_MIN, WEIGHT_MAX};
    if (k.width == 8) r = {k.key, 0, 1};
    for (const spin_range &s : SPIN_RANGES)
        if (!strcmp(s.key, k.key)) r = s;
    r.min = std::min(r.min, key_defaults[index]);
    r.max = std::max(r.max, key_defaults[index]);
    return r;
}

static void optionlines() {
    printf("option name Hash type spin default %d min %d max %d\n", hash_default, HASH_MIN_MB,
           HASH_MAX_MB);
    printf("option name Ponder type check default %s\n", ponder_default ? "true" : "false");
    printf("option name Clear Hash type button\n");
    for (int i = 0; i < OPTION_KEY_COUNT; ++i) {
        if (!exposed(option_keys[i])) continue;
        const spin_range r = keyrange(i);
        printf("option name %s type spin default %d min %d max %d\n", r.key, key_defaults[i], r.min,
               r.max);
    }
}

static void positioncommand(const char *args);

// Everything computed from the evaluation parameters follows them; what the cache and the table
// hold was scored by the old ones.
static void evaluationchanged() {
    deriveevaluation();
    scalemobility();
    evalcacheclear();
    ttclear();
    // Material and the piece lists' order come from the piece values: the position is set again.
    static char replay[UCI_LINE_BYTES];
    memcpy(replay, last_position, sizeof replay);
    positioncommand(replay);
}

static void sethash(const char *value) {
    long v;
    if (!readnumber(value, &v) || v < HASH_MIN_MB || v > HASH_MAX_MB) {
        printf("info string Hash must be %d to %d (MB): %s\n", HASH_MIN_MB, HASH_MAX_MB, value);
        return;
    }
    if (!cfg::use_transposition) {
        printf("info string use_transposition=0 in option.ini: no table to size\n");
        return;
    }
    cfg::transposition_tables_size = int32_t(v);
    if (!resizetranspositiontable(uint32_t(v)))
        printf("info string running without a transposition table\n");
}

static void setponder(const char *value) {
    if (strcasecmp(value, "true") && strcasecmp(value, "false")) {
        printf("info string Ponder must be true or false: %s\n", value);
        return;
    }
    cfg::thinking_on_opponent_time = !strcasecmp(value, "true");
}

static void setkey(int index, const char *value) {
    const option_key &k = option_keys[index];
    const spin_range r = keyrange(index);
    long v;
    if (!readnumber(value, &v) || v < r.min || v > r.max) {
        printf("info string %s must be a whole number from %d to %d: %s\n", k.key, r.min, r.max,
               value);
        return;
    }
    if (k.width == 8)
        *static_cast<uint8_t *>(k.var) = uint8_t(v);
    else
        *static_cast<int32_t *>(k.var) = int32_t(v);
    if (!strcmp(k.section, "Evaluation")) evaluationchanged();
}

// "setoption name N [value V]": N may hold blanks, names are compared without regard to case.
static void setoptioncommand(const char *args) {
    char name[UCI_LINE_BYTES];
    const char *p = args + strspn(args, " \t");
    if (strncmp(p, "name", 4) || (p[4] != ' ' && p[4] != '\t')) {
        printf("info string setoption needs a name\n");
        return;
    }
    p += 4 + strspn(p + 4, " \t");
    const char *value = findword(p, "value");
    const size_t n = value ? size_t(value - p) : strlen(p);
    memcpy(name, p, n);
    name[n] = '\0';
    rtrim(name);
    char text[UCI_LINE_BYTES] = "";
    if (value) {
        const char *v = value + 6;
        snprintf(text, sizeof text, "%s", v + strspn(v, " \t"));
        rtrim(text);
    }
    if (!strcasecmp(name, "Hash")) return sethash(text);
    if (!strcasecmp(name, "Ponder")) return setponder(text);
    if (!strcasecmp(name, "Clear Hash")) {
        ttclear();
        evalcacheclear();
        return;
    }
    for (int i = 0; i < OPTION_KEY_COUNT; ++i)
        if (exposed(option_keys[i]) && !strcasecmp(name, option_keys[i].key))
            return setkey(i, text);
    printf("info string unknown option: %s\n", name);
}

// ---- positions ----------------------------------------------------------------------------------
// Plays the coordinate moves of text in order; stops at the first one that is not legal here
// and returns where it starts, or null when every move was played.
static const char *playmoves(const char *text) {
    char word[WORD_BYTES];
    for (const char *at = text; nextword(&text, word); at = text) {
        if (hply >= MAX_GAME_PLY) {
            printf("info string game too long, move not played: %s\n", word);
            return at;
        }
        ply = 0;
        const move m = parsemove(word);
        checkcondition();
        const bool played = m != 0 && !strcmp(movetext(m), word) && makemove(m);
        ply = 0;
        if (!played) {
            printf("info string illegal move: %s\n", word);
            return at;
        }
    }
    return nullptr;
}

// "position startpos|fen F [moves M...]". A refused FEN leaves the last position in place; an
// illegal move leaves the position before it. last_position gets what was set.
static void positioncommand(const char *args) {
    char fen[UCI_LINE_BYTES];
    char word[WORD_BYTES];
    const char *rest = args;
    if (!nextword(&rest, word)) word[0] = '\0';
    const char *moves = findword(rest, "moves");
    if (!strcmp(word, "startpos")) {
        snprintf(fen, sizeof fen, "%s", STARTING_FEN);
    } else if (!strcmp(word, "fen")) {
        const size_t n = moves ? size_t(moves - rest) : strlen(rest);
        memcpy(fen, rest, n);
        fen[n] = '\0';
    } else {
        printf("info string position needs startpos or fen: %s\n", args + strspn(args, " \t"));
        return;
    }
    if (!setboard(fen)) {
        printf("info string FEN refused: %s\n", fen + strspn(fen, " \t"));
        return;
    }
    ply = hply = fifty = 0;
    first_move[0] = 0;
    const char *refused = moves ? playmoves(moves + 6) : nullptr;
    const size_t kept = refused ? size_t(refused - args) : strlen(args);
    memmove(last_position, args, kept);
    last_position[kept] = '\0';
}

// ---- go -----------------------------------------------------------------------------------------
struct go_limits {
    long wtime = -1, btime = -1, winc = 0, binc = 0, movestogo = 0, movetime = -1;
    long depth = 0, nodes = 0, mate = 0;
    bool infinite = false, ponder = false;
};

// Reads go's words into *g; a word without its number, or a bad number, is reported and left out.
static void readgo(const char *args, go_limits *g) {
    struct numbered {
        const char *word;
        long *value;
    };
    const numbered fields[] = {
        {"wtime", &g->wtime}, {"btime", &g->btime},         {"winc", &g->winc},
        {"binc", &g->binc},   {"movestogo", &g->movestogo}, {"movetime", &g->movetime},
        {"depth", &g->depth}, {"nodes", &g->nodes},         {"mate", &g->mate}};
    char word[WORD_BYTES], number[WORD_BYTES];
    while (nextword(&args, word)) {
        if (!strcmp(word, "infinite")) g->infinite = true;
        if (!strcmp(word, "ponder")) g->ponder = true;
        for (const numbered &f : fields) {
            if (strcmp(word, f.word)) continue;
            const char *after = args;
            long v;
            if (nextword(&after, number) && readnumber(number, &v)) {
                args = after;
                *f.value = v;
            } else {
                printf("info string go %s needs a number\n", word);
            }
        }
    }
}

static int32_t nonnegative(long v) {
    return int32_t(std::clamp<long>(v, 0, INT_MAX));
}

// game_clock, the depth and node limits and the designed budget from go's words.
static void setlimits(const go_limits &g) {
    timereset();
    const long own = side == WHITE ? g.wtime : g.btime, other = side == WHITE ? g.btime : g.wtime;
    if (own >= 0) game_clock.time_left = nonnegative(own);
    if (other >= 0) game_clock.opponent_time = nonnegative(other);
    game_clock.increment = nonnegative(side == WHITE ? g.winc : g.binc);
    game_clock.moves_to_go = nonnegative(g.movestogo);
    game_clock.move_number = hply / 2 + 1;
    if (g.movetime >= 0) game_clock.move_time = nonnegative(g.movetime);
    // A mate in n moves is n of ours and n - 1 replies deep; one ply more sees the mate itself.
    const long depth = g.mate > 0 ? std::max(g.depth, 2 * g.mate) : g.depth;
    game_clock.depth = int32_t(std::clamp<long>(depth, 0, MAX_PLY));
    max_depth = game_clock.depth > 0 ? game_clock.depth : MAX_PLY;
    node_limit = uint64_t(std::max<long>(g.nodes, 0));
    const bool timed = own >= 0 || g.movetime >= 0;
    go_state.timed = timed;
    go_state.until_stopped = g.infinite || (!timed && game_clock.depth == 0 && node_limit == 0);
    game_clock.infinite = go_state.until_stopped || !timed || g.ponder;
    go_state.pondering = g.ponder;
    // The designed budget, for a thinking without the time manager.
    time_mode = g.movetime >= 0 ? TIME_PER_MOVE : TIME_OF_CLOCK;
    if (g.movetime >= 0)
        time_budget = int(int64_t(game_clock.move_time) * MOVE_TIME_PERMILLE / 1000);
    else if (own >= 0)
        time_budget = game_clock.time_left /
                      (g.movestogo > 0 ? game_clock.moves_to_go + 1 : SUDDEN_DEATH_SHARE);
}

// The input handler (see search/input.h): "stop" and "quit" end the search, and so does the
// end of input when nothing else would (the lines before it are handled still); "ponderhit" turns
// the ponder search into the real one with the clock counted from now; "isready" is answered at
// once unless earlier lines still wait; the rest waits for the bestmove.
static int duringsearch(const char *line) {
    char word[WORD_BYTES];
    if (!line) {
        if (!go_state.until_stopped && !go_state.pondering) return INPUT_KEEP;
        go_state.stopped = true;
        return INPUT_STOP;
    }
    if (!nextword(&line, word)) return INPUT_KEEP;
    if (!strcmp(word, "stop")) {
        go_state.stopped = true;
        return INPUT_STOP | INPUT_DONE;
    }
    if (!strcmp(word, "quit")) {
        go_state.quit = true;
        return INPUT_STOP | INPUT_DONE;
    }
    if (!strcmp(word, "ponderhit")) {
        if (go_state.pondering) {
            go_state.pondering = false;
            game_clock.infinite = go_state.until_stopped || !go_state.timed;
            timestart();
        }
        return INPUT_DONE;
    }
    if (!strcmp(word, "isready") && inputkept() == 0) {
        printf("readyok\n");
        return INPUT_DONE;
    }
    return INPUT_KEEP;
}

// A search that ended by itself while the GUI still owns it (infinite, or a ponder search not
// yet hit) keeps its bestmove until "stop" or "ponderhit"; another line ends the wait and is
// handled after the bestmove.
static void awaitstop() {
    char word[WORD_BYTES];
    while (!go_state.quit && (go_state.until_stopped || go_state.pondering)) {
        if (!readinput(pending_line, sizeof pending_line)) {
            go_state.quit = true;
            return;
        }
        const char *text = pending_line;
        if (!nextword(&text, word)) continue;
        if (!strcmp(word, "isready")) {
            printf("readyok\n");
        } else if (!strcmp(word, "quit")) {
            go_state.quit = true;
        } else if (!strcmp(word, "ponderhit")) {
            go_state.pondering = false;
        } else if (!strcmp(word, "stop")) {
            break;
        } else {
            return;
        }
    }
    pending_line[0] = '\0';
}

// The second move of the line when it is legal after best, else 0.
static move pondermove(move best) {
    if (last_pv[0] != best || last_pv[1] == 0 || hply + 2 > MAX_GAME_PLY) return 0;
    move reply = 0;
    ply = 0;
    checkcondition();
    if (!makemove(best)) return 0;
    checkcondition();
    if (validmove(last_pv[1]) && makemove(last_pv[1])) {
        unmakemove();
        reply = last_pv[1];
    }
    unmakemove();
    ply = 0;
    return reply;
}

static void printbestmove(move best) {
    if (best == 0) {
        printf("bestmove 0000\n");
        return;
    }
    char text[8];
    snprintf(text, sizeof text, "%s", movetext(best));
    const move reply = pondermove(best);
    if (reply)
        printf("bestmove %s ponder %s\n", text, movetext(reply));
    else
        printf("bestmove %s\n", text);
}

static void gocommand(const char *args) {
    go_limits g;
    readgo(args, &g);
    go_state = {};
    setlimits(g);
    const move best = think(UCI_OUTPUT, 0);
    node_limit = 0;
    if (!go_state.stopped) awaitstop();
    printbestmove(best);
}

// ---- thinking output ----------------------------------------------------------------------------
const char *uciscore(int score) {
    static char text[24];
    if (score > MATE - MAX_PLY && score <= MATE)
        snprintf(text, sizeof text, "mate %d", (MATE - score + 1) / 2);
    else if (score < MAX_PLY - MATE && score >= -MATE)
        snprintf(text, sizeof text, "mate %d", -(MATE + score) / 2);
    else
        snprintf(text, sizeof text, "cp %d", score);
    return text;
}

static void infoline(const iteration_report &r) {
    // Composed first so that the line reaches the unbuffered stream in one write.
    char line[2048];
    const uint64_t nps = r.nodes * 1000 / std::max<uint32_t>(r.elapsed_ms, 1);
    int len = snprintf(line, sizeof line,
                       "info depth %d seldepth %d score %s nodes %llu nps %llu time %u hashfull %d",
                       r.depth, r.seldepth, uciscore(r.score), (unsigned long long)r.nodes,
                       (unsigned long long)nps,
                       r.elapsed_ms, tthashfull());
    if (r.pv_length > 0) len += snprintf(line + len, sizeof line - len, " pv");
    for (int k = 0; k < r.pv_length && len < int(sizeof line) - 16; ++k)
        len += snprintf(line + len, sizeof line - len, " %s", movetext(r.pv[k]));
    fputs(line, stdout);
    fputs("\n", stdout);
}

const thinking_output UCI_OUTPUT = {nullptr, infoline};

// ---- the session --------------------------------------------------------------------------------
static void ucireply() {
    printf("id name Orvan %s\n", ORVAN_VERSION);
    printf("id author the Orvan developers\n");
    optionlines();
    printf("uciok\n");
}

void ucistart() {
    for (int i = 0; i < OPTION_KEY_COUNT; ++i) key_defaults[i] = keyvalue(option_keys[i]);
    hash_default = std::clamp(cfg::transposition_tables_size, HASH_MIN_MB, HASH_MAX_MB);
    ponder_default = cfg::thinking_on_opponent_time != 0;
    setboard(STARTING_FEN);
    positionreset();
    snprintf(last_position, sizeof last_position, "startpos");
    go_state = {};
    pending_line[0] = '\0';
    setinputhandler(duringsearch);
    // Ends the menu's prompt line, so that the reply's first line is a line of its own.
    printf("\n");
    ucireply();
}

int ucicommand(const char *line) {
    char word[WORD_BYTES];
    const char *args = line;
    if (!nextword(&args, word)) return 1; // nothing but white space
    if (!strcmp(word, "uci")) {
        ucireply();
    } else if (!strcmp(word, "isready")) {
        printf("readyok\n");
    } else if (!strcmp(word, "ucinewgame")) {
        setboard(STARTING_FEN);
        positionreset();
        snprintf(last_position, sizeof last_position, "startpos");
    } else if (!strcmp(word, "position")) {
        positioncommand(args);
    } else if (!strcmp(word, "go")) {
        gocommand(args);
        return !go_state.quit;
    } else if (!strcmp(word, "setoption")) {
        setoptioncommand(args);
    } else if (!strcmp(word, "quit")) {
        return 0;
    } else if (!strcmp(word, "stop") || !strcmp(word, "ponderhit") || !strcmp(word, "debug") ||
               !strcmp(word, "register")) {
        // Nothing is searching, and there is no debug output or registration to switch.
    } else {
        printf("info string unknown command: %s\n", word);
    }
    return 1;
}

void uci() {
    static char line[UCI_LINE_BYTES];
    ucistart();
    for (;;) {
        if (pending_line[0]) {
            memcpy(line, pending_line, sizeof line);
            pending_line[0] = '\0';
        } else if (!readinput(line, sizeof line)) {
            return;
        }
        if (!ucicommand(line)) return;
    }
}
