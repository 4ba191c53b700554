// The UCI protocol driver: options, positions, go with its limits, stop and ponderhit, info lines.
#include "shell/uci.h"
#include "position/current.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/inifile.h"
#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "search/input.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timeman.h"
#include "shell/shell.h"
#include "testmode/testmode.h"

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

// A whole decimal number and nothing else into *v, a huge one saturated (bounds then hold it);
// false when text is anything else.
static bool readwhole(const char *text, long long *v) {
    char *end;
    *v = strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

// ---- options -----------------------------------------------------------------------------------
// The values option.ini gave, held to their bounds: the defaults the "uci" reply announces.
static int32_t option_defaults[OPTION_COUNT];
static std::string text_defaults[OPTION_COUNT];
static int32_t hash_default;
static bool ponder_default;
// UCI_Chess960: positions are read, and castles written, as Chess960's (a protocol setting,
// not an option.ini key).
static bool chess960 = false;
// How UCI writes an empty string value, and what a GUI may send for one.
constexpr char EMPTY_TEXT[] = "<empty>";

static void optionline(const option_entry &o, int32_t def, const std::string &text) {
    if (o.type == option_type::switch_)
        printf("option name %s type check default %s\n", guiname(o), def ? "true" : "false");
    else if (o.type == option_type::string)
        printf("option name %s type string default %s\n", guiname(o),
               text.empty() ? EMPTY_TEXT : text.c_str());
    else
        printf("option name %s type spin default %d min %d max %d\n", guiname(o), def, o.min,
               o.max);
}

// The options users look for, by the names GUIs know, in three groups: the engine's own
// (Move Overhead), the protocol's standard UCI_ options, the files; the engine's keys follow.
enum user_group { OWN_OPTIONS, STANDARD_OPTIONS, FILE_OPTIONS, ENGINE_KEYS };

static user_group groupof(const option_entry &o) {
    if (!o.gui_name) return ENGINE_KEYS;
    if (o.text) return FILE_OPTIONS;
    return strncmp(o.gui_name, "UCI_", 4) ? OWN_OPTIONS : STANDARD_OPTIONS;
}

static void grouplines(user_group group) {
    for (int i = 0; i < OPTION_COUNT; ++i)
        if (guioption(option_registry[i]) && groupof(option_registry[i]) == group)
            optionline(option_registry[i], option_defaults[i], text_defaults[i]);
}

static void optionlines() {
    printf("option name Hash type spin default %d min %d max %d\n", hash_default, HASH_MIN_MB,
           HASH_MAX_MB);
    printf("option name Threads type spin default %d min 1 max %d\n", threadcount(),
           hardwarethreads());
    printf("option name MultiPV type spin default 1 min 1 max %d\n", MAX_MULTIPV);
    printf("option name Ponder type check default %s\n", ponder_default ? "true" : "false");
    grouplines(OWN_OPTIONS);
    printf("option name Clear Hash type button\n");
    grouplines(STANDARD_OPTIONS);
    grouplines(FILE_OPTIONS);
    printf("option name UCI_Chess960 type check default false\n");
    grouplines(ENGINE_KEYS);
}

static void positioncommand(const char *args);

// Everything computed from the evaluation parameters follows them; what the cache and the table
// hold was scored by the old ones. A network file named again is read again: it may have been
// written anew.
static void evaluationchanged(bool reread_network = false) {
    deriveevaluation();
    const std::string note = followevalfile(reread_network);
    if (!note.empty()) printf("info string %s\n", note.c_str());
    scalemobility();
    evalcacheclear(scratch);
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

// A spin option's value into *n, held to lo..hi with a line saying so; false, with a line,
// when it is no whole number.
static bool readspin(const char *name, const char *value, long lo, long hi, long *n) {
    long v;
    if (!readnumber(value, &v)) {
        printf("info string %s must be a whole number from %ld to %ld: %s\n", name, lo, hi, value);
        return false;
    }
    *n = std::clamp(v, lo, hi);
    if (*n != v)
        printf("info string %s=%ld is %s %ld; using %ld.\n", name, v,
               v < *n ? "below its minimum" : "above its maximum", *n, *n);
    return true;
}

// Threads takes effect at the next search: a setoption during one waits for its bestmove.
static void setthreadcount(const char *value) {
    long n;
    if (readspin("Threads", value, 1, hardwarethreads(), &n)) setthreads(int(n));
}

static void setmultipv(const char *value) {
    long n;
    if (readspin("MultiPV", value, 1, MAX_MULTIPV, &n)) multipv = int(n);
}

// A check option's value into *on; false, with a line, when it is neither true nor false.
static bool readcheck(const char *name, const char *value, bool *on) {
    if (strcasecmp(value, "true") && strcasecmp(value, "false")) {
        printf("info string %s must be true or false: %s\n", name, value);
        return false;
    }
    *on = !strcasecmp(value, "true");
    return true;
}

static void setponder(const char *value) {
    bool on;
    if (readcheck("Ponder", value, &on)) cfg::thinking_on_opponent_time = on;
}

// Takes effect at the next position command, which the GUI sends before every search.
static void setchess960(const char *value) {
    readcheck("UCI_Chess960", value, &chess960);
}

// A check option takes true or false, a spin a whole number, held to its bounds with a line
// saying so, a string any text.
static void setregistered(const option_entry &o, const char *value) {
    long long v;
    if (o.text) {
        *o.text = strcmp(value, EMPTY_TEXT) ? value : "";
        evaluationchanged(true);
        return;
    }
    if (o.type == option_type::switch_) {
        bool on;
        if (!readcheck(guiname(o), value, &on)) return;
        v = on;
    } else if (!readwhole(value, &v)) {
        printf("info string %s must be a whole number from %d to %d: %s\n", guiname(o), o.min,
               o.max, value);
        return;
    }
    std::string note;
    setoptionvalue(o, holdtobounds(o, v, &note));
    if (!note.empty()) printf("info string %s\n", note.c_str());
    if (!strcmp(o.section, "Evaluation")) evaluationchanged();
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
    if (!strcasecmp(name, "Threads")) return setthreadcount(text);
    if (!strcasecmp(name, "MultiPV")) return setmultipv(text);
    if (!strcasecmp(name, "UCI_Chess960")) return setchess960(text);
    if (!strcasecmp(name, "Clear Hash")) {
        ttclear();
        evalcacheclear(scratch);
        return;
    }
    const option_entry *o = findguioption(name);
    if (o) return setregistered(*o, text);
    printf("info string unknown option: %s\n", name);
}

// ---- positions ----------------------------------------------------------------------------------
// Plays the coordinate moves of text in order; stops at the first one that is not legal here
// and returns where it starts, or null when every move was played.
static const char *playmoves(const char *text) {
    char word[WORD_BYTES];
    for (const char *at = text; nextword(&text, word); at = text) {
        if (pos.hply >= MAX_GAME_PLY) {
            printf("info string game too long, move not played: %s\n", word);
            return at;
        }
        pos.ply = 0;
        const move m = parsemove(pos, word);
        checkcondition(pos);
        const bool played = m != 0 && makemove(pos, m);
        pos.ply = 0;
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
    if (!setgameboard(pos, fen, chess960)) {
        printf("info string FEN refused: %s\n", fen + strspn(fen, " \t"));
        return;
    }
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
    const char *refused = moves ? playmoves(moves + 6) : nullptr;
    const size_t kept = refused ? size_t(refused - args) : strlen(args);
    memmove(last_position, args, kept);
    last_position[kept] = '\0';
}

// ---- go -----------------------------------------------------------------------------------------
constexpr long long NOT_GIVEN = LLONG_MIN; // a limit go did not name; a number read is above it
// Deep enough to check the generator, short enough that a "go perft" ends in seconds.
constexpr long long PERFT_MAX_DEPTH = 6;

struct go_limits {
    long long wtime = NOT_GIVEN, btime = NOT_GIVEN, winc = 0, binc = 0, movestogo = 0;
    long long movetime = NOT_GIVEN, depth = NOT_GIVEN, nodes = NOT_GIVEN, mate = NOT_GIVEN;
    long long perft = NOT_GIVEN;
    bool infinite = false, ponder = false;
};

// The move word names here (parsemove takes only the move's own text), if it is legal; else 0.
static move legalmove(const char *word) {
    pos.ply = 0;
    const move m = parsemove(pos, word);
    if (m == 0) return 0;
    checkcondition(pos);
    const bool legal = makemove(pos, m);
    if (legal) unmakemove(pos);
    pos.ply = 0;
    return legal ? m : 0;
}

// Reads go's words into *g, and the moves after "searchmoves" (up to the first word that is no
// legal move) into root_only; false, with a line saying which, when a word's number is missing
// or is no whole number: the whole go is refused then.
static bool readgo(const char *args, go_limits *g) {
    struct numbered {
        const char *word;
        long long *value;
    };
    const numbered fields[] = {{"wtime", &g->wtime},         {"btime", &g->btime},
                               {"winc", &g->winc},           {"binc", &g->binc},
                               {"movestogo", &g->movestogo}, {"movetime", &g->movetime},
                               {"depth", &g->depth},         {"nodes", &g->nodes},
                               {"mate", &g->mate},           {"perft", &g->perft}};
    char word[WORD_BYTES], number[WORD_BYTES];
    bool listing = false;
    root_only_count = 0;
    while (nextword(&args, word)) {
        if (listing) {
            // Repeats past the list's room (one entry a legal move) are dropped.
            if (const move m = legalmove(word); m && root_only_count < MOVES_PER_PLY) {
                root_only[root_only_count++] = m;
                continue;
            }
            listing = false;
        }
        if (!strcmp(word, "searchmoves")) listing = root_only_count == 0;
        if (!strcmp(word, "infinite")) g->infinite = true;
        if (!strcmp(word, "ponder")) g->ponder = true;
        for (const numbered &f : fields) {
            if (strcmp(word, f.word)) continue;
            if (!nextword(&args, number)) {
                printf("info string go refused: %s needs a number\n", word);
                return false;
            }
            long long v;
            if (!readwhole(number, &v)) {
                printf("info string go refused: %s needs a whole number: %s\n", word, number);
                return false;
            }
            *f.value = std::max(v, NOT_GIVEN + 1);
        }
    }
    return true;
}

static int32_t nonnegative(long long v) {
    return int32_t(std::clamp<long long>(v, 0, INT_MAX));
}

static bool given(long long v) {
    return v != NOT_GIVEN;
}

// A limit of zero or less leaves nothing to search: the answer is then the best root move by
// the quiescence search of each, at once, as a search stopped before its first iteration gives.
static bool nothingtosearch(const go_limits &g) {
    const long long own = pos.side == WHITE ? g.wtime : g.btime;
    for (const long long limit : {own, g.movetime, g.depth, g.nodes, g.mate})
        if (given(limit) && limit <= 0) return true;
    return false;
}

// A thinking that builds the root list and stops there, with no clock to end it early.
static void rootlistonly(const go_limits &g) {
    timereset();
    game_clock.move_number = pos.hply / 2 + 1;
    game_clock.infinite = 1;
    searcher.time_mode = TIME_OF_CLOCK;
    searcher.max_depth = 0;
    node_limit = 0;
    go_state.timed = false;
    go_state.until_stopped = g.infinite;
    go_state.pondering = g.ponder;
}

// game_clock, the depth and node limits and the designed budget from go's words.
static void setlimits(const go_limits &g) {
    if (nothingtosearch(g)) return rootlistonly(g);
    timereset();
    const long long own = pos.side == WHITE ? g.wtime : g.btime;
    const long long other = pos.side == WHITE ? g.btime : g.wtime;
    if (given(own)) game_clock.time_left = nonnegative(own);
    if (given(other)) game_clock.opponent_time = nonnegative(other);
    game_clock.increment = nonnegative(pos.side == WHITE ? g.winc : g.binc);
    game_clock.moves_to_go = nonnegative(g.movestogo);
    game_clock.move_number = pos.hply / 2 + 1;
    if (given(g.movetime)) game_clock.move_time = nonnegative(g.movetime);
    const long long depth = given(g.depth) ? std::min<long long>(g.depth, MAX_PLY) : 0;
    // A mate in n moves is n of ours and n - 1 replies deep; one ply more sees the mate itself.
    const long long mate = given(g.mate) ? std::min<long long>(g.mate, MAX_PLY) : 0;
    game_clock.depth = int32_t(std::min<long long>(std::max(depth, 2 * mate), MAX_PLY));
    searcher.max_depth = game_clock.depth > 0 ? game_clock.depth : MAX_PLY;
    node_limit = given(g.nodes) ? uint64_t(g.nodes) : 0;
    const bool timed = given(own) || given(g.movetime);
    go_state.timed = timed;
    go_state.until_stopped = g.infinite || (!timed && game_clock.depth == 0 && node_limit == 0);
    game_clock.infinite = go_state.until_stopped || !timed || g.ponder;
    go_state.pondering = g.ponder;
    // The designed budget, for a thinking without the time manager.
    searcher.time_mode = given(g.movetime) ? TIME_PER_MOVE : TIME_OF_CLOCK;
    if (given(g.movetime))
        time_budget = int(int64_t(game_clock.move_time) * MOVE_TIME_PERMILLE / 1000);
    else if (given(own))
        time_budget = game_clock.time_left /
                      (g.movestogo > 0 ? game_clock.moves_to_go + 1 : SUDDEN_DEATH_SHARE);
}

// "go perft N": the leaf count of the legal move tree N plies deep, by the engine's own
// generator; nothing is searched.
static void perftcommand(long long depth) {
    if (depth < 1 || depth > PERFT_MAX_DEPTH) {
        printf("info string go refused: perft needs a depth from 1 to %lld\n", PERFT_MAX_DEPTH);
        return;
    }
    pos.ply = 0;
    const uint64_t leaves = perftbulk(pos, int(depth));
    pos.ply = 0;
    pos.first_move[0] = 0;
    printf("info string perft %lld nodes %llu\n", depth, (unsigned long long)leaves);
}

// The input handler (see search/input.h): "stop" and "quit" end the search, and so does the
// end of input when nothing else would (the lines before it are handled still); "ponderhit" turns
// the ponder search into the real one with the clock counted from now; "isready" is answered at
// once, whatever waits before it (a GUI asks it to learn that the engine still listens); the
// rest waits for the bestmove.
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
    if (!strcmp(word, "isready")) {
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
    if (searcher.last_pv[0] != best || searcher.last_pv[1] == 0 || pos.hply + 2 > MAX_GAME_PLY)
        return 0;
    move reply = 0;
    pos.ply = 0;
    checkcondition(pos);
    if (!makemove(pos, best)) return 0;
    checkcondition(pos);
    if (validmove(pos, searcher.last_pv[1]) && makemove(pos, searcher.last_pv[1])) {
        unmakemove(pos);
        reply = searcher.last_pv[1];
    }
    unmakemove(pos);
    pos.ply = 0;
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
    go_state = {};
    if (!readgo(args, &g)) return;
    if (given(g.perft)) return perftcommand(g.perft);
    setlimits(g);
    thinkingarrived(inputarrival());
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
    int len = snprintf(line, sizeof line, "info depth %d seldepth %d", r.depth, r.seldepth);
    if (r.multipv) len += snprintf(line + len, sizeof line - len, " multipv %d", r.multipv);
    len += snprintf(line + len, sizeof line - len, " score %s", uciscore(r.score));
    if (r.bound != score_bound::exact)
        len += snprintf(line + len, sizeof line - len, " %s",
                        r.bound == score_bound::lower ? "lowerbound" : "upperbound");
    len +=
        snprintf(line + len, sizeof line - len, " nodes %llu nps %llu time %u hashfull %d",
                 (unsigned long long)r.nodes, (unsigned long long)nps, r.elapsed_ms, tthashfull());
    if (r.pv_length > 0) len += snprintf(line + len, sizeof line - len, " pv");
    for (int k = 0; k < r.pv_length && len < int(sizeof line) - 16; ++k)
        len += snprintf(line + len, sizeof line - len, " %s", movetext(r.pv[k]));
    fputs(line, stdout);
    fputs("\n", stdout);
}

static void currmoveline(const root_progress &p) {
    printf("info depth %d currmove %s currmovenumber %d\n", p.depth, movetext(p.current), p.number);
}

const thinking_output UCI_OUTPUT = {nullptr, infoline, infoline, currmoveline};

// ---- the session --------------------------------------------------------------------------------
static void ucireply() {
    printf("id name Orvan %s\n", ORVAN_VERSION);
    printf("id author the Orvan developers\n");
    optionlines();
    // Start-up's own line about the option file came before "uci", where no GUI shows it.
    printf("info string options from %s\n", option_source.c_str());
    printf("uciok\n");
}

void ucistart() {
    for (int i = 0; i < OPTION_COUNT; ++i) {
        const option_entry &o = option_registry[i];
        option_defaults[i] = holdtobounds(o, optionvalue(o));
        if (o.text) text_defaults[i] = *o.text;
    }
    hash_default = std::clamp(cfg::transposition_tables_size, HASH_MIN_MB, HASH_MAX_MB);
    ponder_default = cfg::thinking_on_opponent_time != 0;
    chess960 = false;
    setboard(pos, STARTING_FEN);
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
        setboard(pos, STARTING_FEN, chess960);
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
