// The xboard protocol driver: commands, time controls, the engine's move, pondering, analysis.
#include "shell/xboard.h"
#include "position/current.h"

#include <algorithm>
#include <climits>
#include <csignal>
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
#include "search/report.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timeman.h"
#include "shell/shell.h"

int engine_side = FORCE_MODE;
int saved_engine_side = FORCE_MODE;
int post_mode = 1;
move ponder_move = 0;
int resume = 0;
int ponder_on = 0;
int analyzing = 0;
// An analysis search is due: analysis started or the position changed since the last one.
static int analysis_due = 0;
// Lines to read before the engine may think again: a thinking ended by a command that takes
// its move away ("force", "new", "quit"...) waits until that command has been handled.
static int lines_before_thinking = 0;

constexpr int LINE_SIZE = 256;
// The position the game started from, for playing the game again when the piece values change.
static char root_fen[LINE_SIZE];
// "variant fischerandom" until the next "new": positions are read as Chess960's, and castles
// written O-O and O-O-O.
static bool fischer = false;

// ---- the root moves of an analysis -------------------------------------------------------------
// How many best moves an analysis ranks and shows, one thinking line each: the GUI's MultiPV
// option. Play searches for one move whatever it says.
static int32_t analysis_lines = 1;
static const option_entry MULTIPV_OPTION = {.name = "MultiPV",
                                            .section = "Search",
                                            .type = option_type::spin,
                                            .flag = nullptr,
                                            .number = &analysis_lines,
                                            .text = nullptr,
                                            .def = 1,
                                            .min = 1,
                                            .max = MAX_MULTIPV,
                                            .description = "best moves an analysis shows"};
// The moves "exclude" took out of the analysis of the position on the board; a new position
// and "include all" bring every move back.
static move excluded[MOVES_PER_PLY];
static int excluded_count = 0;

static void includeall() {
    excluded_count = 0;
}

static bool listed(const move *moves, int n, move m) {
    return std::find(moves, moves + n, m) != moves + n;
}

// The root an analysis searches: the legal moves less the excluded ones, in root_only (none
// listed: every move); false when every move is excluded.
static bool analysisroot() {
    root_only_count = 0;
    if (excluded_count == 0) return true;
    move legal[MOVES_PER_PLY];
    const int n = legalmoves(pos, legal);
    for (int k = 0; k < n; ++k)
        if (!listed(excluded, excluded_count, legal[k])) root_only[root_only_count++] = legal[k];
    return root_only_count > 0;
}

// "exclude MOVE|all" (exclude true) and "include MOVE|all": a word that is no legal move here
// changes nothing and is answered so.
static void setrootmove(const char *line, const char *args, bool exclude) {
    char word[LINE_SIZE] = "";
    sscanf(args, "%255s", word);
    move legal[MOVES_PER_PLY];
    const int n = legalmoves(pos, legal);
    if (!strcmp(word, "all")) {
        excluded_count = exclude ? n : 0;
        std::copy_n(legal, excluded_count, excluded);
        return;
    }
    const move m = parsemove(pos, word);
    if (m == 0 || !listed(legal, n, m)) {
        printf("Error (illegal move): %s\n", line);
        return;
    }
    move *const end = excluded + excluded_count;
    move *const at = std::find(excluded, end, m);
    if (exclude && at == end) excluded[excluded_count++] = m;
    if (!exclude && at != end) {
        std::copy(at + 1, end, at);
        --excluded_count;
    }
}

// ---- reading numbers ------------------------------------------------------------------------
// A decimal integer at the start of text (after blanks); 0 when there is none or it does not
// fit an int. *end gets the first character after it.
static int readint(const char *text, long *value, const char **end) {
    char *stop;
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (!((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9')))
        return 0;
    long v = strtol(p, &stop, 10);
    if (v < INT_MIN || v > INT_MAX) return 0;
    *value = v;
    *end = stop;
    return 1;
}

// 1 when text holds nothing but blanks.
static bool blankonly(const char *text) {
    while (*text == ' ' || *text == '\t') ++text;
    return *text == '\0';
}

// Seconds as unsigned digits, optionally with a fraction ("0.5"), into *ms (milliseconds, at
// most INT_MAX); 0 when text holds no such number.
static int readseconds(const char *text, int32_t *ms) {
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return 0;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), INT_MAX);
    v *= 1000;
    if (*p == '.')
        for (int64_t unit = 100; *++p >= '0' && *p <= '9'; unit /= 10) v += (*p - '0') * unit;
    *ms = int32_t(std::min<int64_t>(v, INT_MAX));
    return 1;
}

constexpr uint32_t MS_PER_CENTISECOND = 10;
// A clock without periods is spent as if this many moves were left on it.
constexpr uint32_t MOVES_LEFT_ON_CLOCK = 30;

// Centiseconds as xboard's clocks give them, in milliseconds, at most INT_MAX.
static int32_t centiseconds(long v) {
    return int32_t(std::min<int64_t>(int64_t(v) * MS_PER_CENTISECOND, INT_MAX));
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC in seconds possibly with a
// fraction; a missing INC is 0.
static void levelcommand(const char *, const char *args) {
    long mps, minutes, seconds = 0;
    const char *p;
    if (!readint(args, &mps, &p) || mps < 0) return;
    if (*p != ' ' && *p != '\t') return;
    if (!readint(p, &minutes, &p) || minutes < 0) return;
    if (*p == ':') {
        if (p[1] < '0' || p[1] > '9' || !readint(p + 1, &seconds, &p) || seconds < 0) return;
    }
    int32_t increment = 0;
    if (!blankonly(p) && ((*p != ' ' && *p != '\t') || !readseconds(p, &increment))) return;
    game_clock.base_time =
        int32_t(std::min<int64_t>(int64_t(minutes) * 60000 + int64_t(seconds) * 1000, INT_MAX));
    game_clock.moves_per_period = int32_t(mps);
    game_clock.increment = increment;
    game_clock.move_time = -1;
    // Time arithmetic is unsigned 32-bit, as the clock is.
    uint32_t base_ms = uint32_t(minutes) * 60000u + uint32_t(seconds) * 1000u;
    if (mps != 0) {
        searcher.time_mode = TIME_PER_PERIOD;
        time_budget = int(base_ms / (uint32_t(mps) + 1u));
    } else {
        searcher.time_mode = TIME_OF_CLOCK;
        time_budget = int(base_ms / MOVES_LEFT_ON_CLOCK);
    }
}

// The text after the line's first word.
static const char *afterword(const char *line, const char *word) {
    return strstr(line, word) + strlen(word);
}

// "ping N": "pong N", once every command before it is done.
static void pong(const char *args) {
    char token[LINE_SIZE];
    if (sscanf(args, "%255s", token) == 1) printf("pong %s\n", token);
}

// ---- input while the engine thinks -----------------------------------------------------------
// Commands after which the move being searched is no longer wanted.
static bool takesthemoveaway(const char *word) {
    static const char *const words[] = {"quit", "new",    "force",  "setboard",
                                        "undo", "remove", "analyze"};
    for (const char *w : words)
        if (!strcmp(word, w)) return true;
    return false;
}

// The input handler (see search/input.h). A ponder or analysis search answers "ping" at once
// when nothing waits before it, ignores "?" (and "." in analysis: no status line is kept),
// and ends at any other line, the end of input included. A thinking for our move plays at
// once on "?", ends without a move on a command that takes the move away, and leaves the
// rest for after the move, in order ("ping" included, so that its answer follows the move).
static int duringthinking(const char *line) {
    // Cut as the driver's own reads cut it, so that the answer is the same.
    char text[LINE_SIZE], word[LINE_SIZE];
    snprintf(text, sizeof text, "%s", line ? line : "");
    const bool blank = !line || sscanf(text, "%255s", word) != 1;
    if (searcher.pondering || analyzing) {
        if (blank) return line && analyzing ? INPUT_DONE : INPUT_STOP;
        if (!strcmp(word, "ping") && inputkept() == 0) {
            pong(afterword(text, word));
            return INPUT_DONE;
        }
        if (!strcmp(word, "?") || (analyzing && !strcmp(word, "."))) return INPUT_DONE;
        return INPUT_STOP;
    }
    if (blank) return INPUT_KEEP;
    if (!strcmp(word, "?")) return INPUT_STOP | INPUT_DONE;
    if (takesthemoveaway(word)) {
        lines_before_thinking = inputkept() + 1;
        return INPUT_STOP;
    }
    return INPUT_KEEP;
}

// ---- the engine's side of the game ------------------------------------------------------------
void xboardstart() {
    printf("\n");
    signal(SIGINT, SIG_IGN);
    fischer = false;
    setboard(pos, STARTING_FEN);
    snprintf(root_fen, sizeof root_fen, "%s", STARTING_FEN);
    positionreset();
    post_mode = 1;
    engine_side = FORCE_MODE;
    ponder_move = 0;
    searcher.pondering = 0;
    saved_engine_side = FORCE_MODE;
    resume = 0;
    ponder_on = cfg::thinking_on_opponent_time;
    analyzing = 0;
    analysis_due = 0;
    includeall();
    lines_before_thinking = 0;
    timereset();
    setinputhandler(duringthinking);
}

// The castles as xboard names them in Fischer random: the short one, then the long one.
constexpr const char *CASTLE_NAMES[2] = {"O-O", "O-O-O"};

// The engine's move as xboard reads it: in Fischer random a castle is O-O or O-O-O.
static const char *xboardtext(move m) {
    const int flags = move_flags(m);
    if (fischer && (flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG)))
        return CASTLE_NAMES[(flags & MF_CASTLE_LONG) != 0];
    return movetext(m);
}

// In Fischer random, whether the word names a castle by its letters (the king taking its rook,
// e1h1, names it too, as parsemove reads it); wing gets the flag of the castle named.
static bool castlename(const char *word, int *wing) {
    for (int k = 0; k < 2; ++k)
        if (fischer && !strcmp(word, CASTLE_NAMES[k])) {
            *wing = k ? MF_CASTLE_LONG : MF_CASTLE_SHORT;
            return true;
        }
    return false;
}

// The generated castle of the side to move to the wing, or 0.
static move castleof(int wing) {
    pos.ply = 0;
    genmoves(pos);
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i)
        if (move_flags(pos.move_stack[i].m) == wing) return pos.move_stack[i].m;
    return 0;
}

void enginemove() {
    searcher.pondering = 0;
    if (pos.hply >= MAX_GAME_PLY) {
        printf("1/2-1/2 {Game too long}\n"); // a result claim, so the GUI ends the game
        engine_side = FORCE_MODE;
        return;
    }
    game_clock.move_number = pos.hply / 2 + 1;
    thinkingarrived(inputarrival());
    move best = think(post_mode ? XBOARD_OUTPUT : SILENT_OUTPUT, resume);
    // A resumption belongs to the one thinking that follows the predicted reply.
    resume = 0;
    if (lines_before_thinking > 0) return;
    if (best == 0) {
        engine_side = FORCE_MODE;
        return;
    }
    char text[8];
    snprintf(text, sizeof text, "%s", xboardtext(best));
    pos.ply = 0;
    checkcondition(pos);
    if (!makemove(pos, best)) {
        engine_side = FORCE_MODE;
        return;
    }
    printf("move %s\n", text);
    if (gameover()) engine_side = FORCE_MODE;
    if (ponder_on) {
        saved_engine_side = engine_side;
        ponder_move = searcher.last_pv[1];
        engine_side = PONDER_DUE;
    }
}

void ponderstep() {
    engine_side = saved_engine_side;
    if (ponder_move == 0 || pos.hply >= MAX_GAME_PLY) return;
    pos.ply = 0;
    checkcondition(pos);
    if (!validmove(pos, ponder_move) || !makemove(pos, ponder_move)) return;
    if (!gameover(1)) {
        searcher.pondering = 1;
        think(post_mode ? XBOARD_OUTPUT : SILENT_OUTPUT, 0);
        searcher.pondering = 0;
    }
    unmakemove(pos);
    // gameover() counted the reply's ply from 0 again, so the take-back left ply at -1.
    pos.ply = 0;
}

// The move word for the side to move: a word that has no move's form is no command the engine
// knows (name says which); a move that is not legal here is refused and changes nothing.
static void opponentmove(const char *word, const char *name) {
    int wing = 0;
    const bool named = castlename(word, &wing);
    if (!named && !moveword(word)) {
        printf("Error (unknown command): %s\n", name);
        return;
    }
    const move m = named ? castleof(wing) : parsemove(pos, word);
    if (m != 0 && pos.hply >= MAX_GAME_PLY) {
        printf("Illegal move (game too long): %s\n1/2-1/2 {Game too long}\n", word);
        engine_side = FORCE_MODE;
        return;
    }
    pos.ply = 0;
    checkcondition(pos);
    if (m == 0 || !makemove(pos, m)) {
        printf("Illegal move: %s\n", word);
        return;
    }
    includeall();
    // Analysis shows the position only: the GUI would take a result line for a claim.
    if (gameover(analyzing)) engine_side = FORCE_MODE;
    if (ponder_on) resume = m == ponder_move;
}

// 1 unless the line leaves the analysis as it is (a blank line, "." or "ping"): after any
// other command the analysis starts again on the position as it now is.
static bool changesanalysis(const char *line) {
    char word[LINE_SIZE];
    if (sscanf(line, "%255s", word) != 1) return false;
    return strcmp(word, ".") != 0 && strcmp(word, "ping") != 0;
}

// The engine searches the position until a command arrives, printing its thinking lines; it
// never plays. A finished game has nothing to search.
// With every move excluded there is nothing to search, as when the game is over.
static void analysisstep() {
    analysis_due = 0;
    if (gameover(1) || !analysisroot()) return;
    game_clock.infinite = 1;
    multipv = analysis_lines;
    think(XBOARD_OUTPUT, 0);
    multipv = 1;
    root_only_count = 0;
    game_clock.infinite = 0;
}

// The colour of the piece that made the k-th last move (1 or 2) as the board stands: a piece
// the last move took is in that move's record.
static int movercolor(int k) {
    const int to = landing(pos.game_history[pos.hply - k].move);
    const hist_rec &last = pos.game_history[pos.hply - 1];
    if (k == 2 && (move_flags(last.move) & MF_CAPTURE) && last.cap_square == to)
        return last.cap_color;
    return pos.board[to].color;
}

// "undo" and "remove": plies taken back, none when the game has fewer or when "white" or
// "black" handed the move over since (the position before them could not be restored).
static void takeback(int plies) {
    if (pos.hply < plies || movercolor(1) != pos.xside || (plies == 2 && movercolor(2) != pos.side))
        return;
    for (int k = 0; k < plies; ++k) {
        pos.ply = 1;
        unmakemove(pos);
    }
    pos.ply = 0;
    includeall();
    // The prediction and the ponder search belonged to the position taken back.
    ponder_move = 0;
    resume = 0;
}

// "memory N": the transposition table resized to N megabytes less the evaluation and pawn
// caches, in the millions of bytes transposition_tables_size counts.
static void resizeformemory(long megabytes) {
    if (!cfg::use_transposition) return;
    const uint64_t eval_bytes =
        evalcacheon(scratch) ? (uint64_t(scratch.eval_cache_mask) + 1) * sizeof(eval_cache_entry)
                             : 0;
    const uint64_t pawn_bytes =
        scratch.pawn_cache ? (uint64_t(scratch.pawn_cache_mask) + 1) * sizeof(pawn_entry) : 0;
    const uint64_t cache = eval_bytes + pawn_bytes;
    const uint64_t bytes = uint64_t(megabytes) << 20;
    const uint64_t millions = bytes > cache ? (bytes - cache) / 1000000 : 0;
    resizetranspositiontable(uint32_t(std::min<uint64_t>(millions, UINT32_MAX)));
}

// A new game or position: the pondering of the old one must not carry over.
static void newposition() {
    positionreset();
    // The depth limit goes with max_depth; the clocks are reported again for the new game.
    game_clock.depth = 0;
    game_clock.time_left = -1;
    game_clock.opponent_time = -1;
    ponder_move = 0;
    resume = 0;
    includeall();
}

// "white" and "black" may hand the move to the other side; the key follows the side to move.
// An en-passant square then belongs to the side now moving, whose pawns would "capture" an
// empty square behind their own line, so it goes, and its key term with it.
static void handover(int to_move) {
    if (pos.side != to_move) {
        includeall();
        pos.hash_key ^= zobrist_side;
        if (pos.ep) {
            pos.hash_key ^= zobrist_ep_sq[pos.ep] ^ zobrist_ep_sq[0];
            pos.ep = 0;
        }
    }
    pos.side = to_move;
    pos.xside = to_move ^ 1;
}

static void setsides(int to_move) {
    handover(to_move);
    engine_side = to_move ^ 1;
}

// ---- options ------------------------------------------------------------------------------------
// The "feature option" line of an option a GUI may set, with its current value and its bounds.
static void optionfeature(const option_entry &o) {
    const int32_t v = holdtobounds(o, optionvalue(o));
    if (o.text)
        printf("feature option=\"%s -string %s\"\n", guiname(o), o.text->c_str());
    else if (o.type == option_type::switch_)
        printf("feature option=\"%s -check %d\"\n", guiname(o), v);
    else
        printf("feature option=\"%s -spin %d %d %d\"\n", guiname(o), v, o.min, o.max);
}

// MultiPV first, by the name xboard's engine output window looks for; the engine's keys follow.
static void optionfeatures() {
    optionfeature(MULTIPV_OPTION);
    for (const option_entry &o : option_registry)
        if (guioption(o)) optionfeature(o);
}

// Material and the piece lists' order come from the piece values: the game is played again from
// its first position, and the side to move stays the one "white" or "black" may have set.
static void replaygame() {
    static move moves[MAX_GAME_PLY];
    const int played = pos.hply, to_move = pos.side;
    for (int k = 0; k < played; ++k) moves[k] = pos.game_history[k].move;
    if (!setboard(pos, root_fen, fischer)) return;
    pos.ply = pos.hply = pos.fifty = 0;
    for (int k = 0; k < played; ++k) {
        pos.ply = 0;
        checkcondition(pos);
        if (!makemove(pos, moves[k])) break;
    }
    pos.ply = 0;
    handover(to_move);
}

// Everything computed from the evaluation parameters follows them; what the cache and the table
// hold was scored by the old ones. A network file named again is read again: it may have been
// written anew.
static void evaluationchanged(bool reread_network = false) {
    deriveevaluation();
    const std::string note = followevalfile(reread_network);
    if (!note.empty()) printf("telluser %s\n", note.c_str());
    scalemobility();
    evalcacheclear(scratch);
    if (cfg::use_transposition && transposition_table) ttclear();
    replaygame();
}

// "option NAME=VALUE": a value outside the bounds is held to them and the user told so; a name
// the engine does not offer, or a value that is no whole number, is an error.
static void optioncommand(const char *line, const char *args) {
    char name[LINE_SIZE];
    while (*args == ' ' || *args == '\t') ++args;
    const char *eq = strchr(args, '=');
    const size_t n = eq ? size_t(eq - args) : strlen(args);
    snprintf(name, sizeof name, "%.*s", int(n), args);
    rtrim(name);
    const option_entry *o =
        !strcasecmp(name, MULTIPV_OPTION.name) ? &MULTIPV_OPTION : findguioption(name);
    if (!o) {
        printf("Error (unknown option): %s\n", line);
        return;
    }
    if (o->text && eq) {
        *o->text = eq + 1;
        evaluationchanged(true);
        return;
    }
    char *end;
    const long long v = eq ? strtoll(eq + 1, &end, 10) : 0;
    if (!eq || end == eq + 1 || !blankonly(end)) {
        printf("Error (bad value): %s\n", line);
        return;
    }
    std::string note;
    setoptionvalue(*o, holdtobounds(*o, v, &note));
    if (!note.empty()) printf("telluser %s\n", note.c_str());
    if (!strcmp(o->section, "Evaluation")) evaluationchanged();
}

// ---- the commands ---------------------------------------------------------------------------
// Each takes the whole line and the text after its first word.
using command_handler = void (*)(const char *line, const char *args);

// A number at the start of the arguments, whatever follows it.
static bool readnumber(const char *args, long *value) {
    const char *end;
    return readint(args, value, &end);
}

static const char *skipblanks(const char *text) {
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

// "xboard", "?" (move now, while no thinking runs) and "." (the analysis status: none is kept).
static void ignorecommand(const char *, const char *) {}

static void protovercommand(const char *, const char *) {
    printf("feature ping=1 setboard=1 san=0 usermove=0\n");
    printf("feature playother=0 time=1 draw=0 analyze=1 exclude=1\n");
    printf("feature sigint=0 sigterm=0 colors=1 pause=0 memory=1 smp=1\n");
    printf("feature variants=\"normal,fischerandom\"\n");
    optionfeatures();
    printf("feature myname=\"Orvan %s\" done=1\n", ORVAN_VERSION);
}

static void newcommand(const char *, const char *) {
    fischer = false;
    setboard(pos, STARTING_FEN);
    snprintf(root_fen, sizeof root_fen, "%s", STARTING_FEN);
    newposition();
    engine_side = BLACK;
}

static void forcecommand(const char *, const char *) {
    engine_side = FORCE_MODE;
}
static void gocommand(const char *, const char *) {
    engine_side = pos.side;
}
static void hardcommand(const char *, const char *) {
    ponder_on = 1;
}
static void easycommand(const char *, const char *) {
    ponder_on = 0;
}
static void whitecommand(const char *, const char *) {
    setsides(WHITE);
}
static void blackcommand(const char *, const char *) {
    setsides(BLACK);
}
static void postcommand(const char *, const char *) {
    post_mode = 1;
}
static void nopostcommand(const char *, const char *) {
    post_mode = 0;
}
static void undocommand(const char *, const char *) {
    takeback(1);
}
static void removecommand(const char *, const char *) {
    takeback(2);
}

// Commands are handled in order, so every earlier one is done when this answers.
static void pingcommand(const char *, const char *args) {
    pong(args);
}

// A fixed time per move keeps a twentieth of it in hand.
constexpr uint32_t MOVE_BUDGET_PER_SECOND = 950;
constexpr int64_t MS_PER_SECOND = 1000;

// "st SECONDS": a fixed time per move.
static void stcommand(const char *, const char *args) {
    long v;
    if (!readnumber(args, &v) || v < 0) return;
    time_budget = int(uint32_t(v) * MOVE_BUDGET_PER_SECOND);
    searcher.time_mode = TIME_PER_MOVE;
    game_clock.move_time = int32_t(std::min<int64_t>(int64_t(v) * MS_PER_SECOND, INT_MAX));
}

// "sd DEPTH": a depth limit.
static void sdcommand(const char *, const char *args) {
    long v;
    if (!readnumber(args, &v)) return;
    searcher.max_depth = int(v);
    game_clock.depth = int32_t(v);
}

// "time CENTISECONDS": the engine's clock. A clock at zero or below (the flag has fallen) leaves
// no time in any time control: the move comes at once.
static void timecommand(const char *, const char *args) {
    long v;
    if (!readnumber(args, &v)) return;
    if (v <= 0)
        time_budget = 0;
    else if (searcher.time_mode == TIME_OF_CLOCK)
        time_budget = int(uint32_t(v) * MS_PER_CENTISECOND / MOVES_LEFT_ON_CLOCK);
    game_clock.time_left = centiseconds(std::max(v, 0L));
}

// "otim CENTISECONDS": the opponent's clock.
static void otimcommand(const char *, const char *args) {
    long v;
    if (readnumber(args, &v)) game_clock.opponent_time = centiseconds(std::max(v, 0L));
}

static void setboardcommand(const char *, const char *args) {
    args = skipblanks(args);
    // A refused record has printed its error; the game so far stays on the board.
    if (setgameboard(pos, args, fischer)) {
        newposition();
        snprintf(root_fen, sizeof root_fen, "%s", args);
    }
    engine_side = FORCE_MODE;
}

// "variant NAME", after "new": the game starts again from the starting position, read as the
// variant reads it (a Fischer random game's own start comes by setboard).
static void variantcommand(const char *line, const char *args) {
    char name[LINE_SIZE] = "";
    sscanf(args, "%255s", name);
    if (strcmp(name, "normal") && strcmp(name, "fischerandom")) {
        printf("Error (unsupported variant): %s\n", line);
        return;
    }
    fischer = !strcmp(name, "fischerandom");
    setboard(pos, STARTING_FEN, fischer);
    snprintf(root_fen, sizeof root_fen, "%s", STARTING_FEN);
    newposition();
}

static void analyzecommand(const char *, const char *) {
    analyzing = 1;
    engine_side = FORCE_MODE;
}

static void exitcommand(const char *, const char *) {
    analyzing = 0;
}

static void excludecommand(const char *line, const char *args) {
    setrootmove(line, args, true);
}
static void includecommand(const char *line, const char *args) {
    setrootmove(line, args, false);
}

static void memorycommand(const char *, const char *args) {
    long v;
    if (readnumber(args, &v) && v >= 0) resizeformemory(v);
}

// "cores N": more cores than the machine has would only share them.
static void corescommand(const char *, const char *args) {
    long v;
    if (readnumber(args, &v) && v >= 1) setthreads(int(std::min<long>(v, hardwarethreads())));
}

static void usermovecommand(const char *, const char *args) {
    char word[LINE_SIZE] = "";
    sscanf(args, "%255s", word);
    opponentmove(word, "usermove");
}

struct xboard_command {
    const char *word;
    command_handler handle;
    bool analysis_only = false; // outside an analysis the word is read as a move
};

static const xboard_command commands[] = {
    {"xboard", ignorecommand},
    {"protover", protovercommand},
    {"option", optioncommand},
    {"new", newcommand},
    {"force", forcecommand},
    {"go", gocommand},
    {"hard", hardcommand},
    {"easy", easycommand},
    {"white", whitecommand},
    {"black", blackcommand},
    {"st", stcommand},
    {"sd", sdcommand},
    {"level", levelcommand},
    {"time", timecommand},
    {"otim", otimcommand},
    {"setboard", setboardcommand},
    {"ping", pingcommand},
    {"undo", undocommand},
    {"remove", removecommand},
    {"analyze", analyzecommand},
    {"exit", exitcommand, true},
    {".", ignorecommand, true},
    {"?", ignorecommand},
    {"memory", memorycommand},
    {"cores", corescommand},
    {"usermove", usermovecommand},
    {"variant", variantcommand},
    {"post", postcommand},
    {"nopost", nopostcommand},
    {"exclude", excludecommand},
    {"include", includecommand},
    // What a GUI sends in the ordinary course of a session that asks nothing of this engine.
    {"accepted", ignorecommand},
    {"rejected", ignorecommand},
    {"random", ignorecommand},
    {"computer", ignorecommand},
    {"result", ignorecommand},
    {"name", ignorecommand},
    {"rating", ignorecommand},
    {"ics", ignorecommand},
    {"hint", ignorecommand},
    {"bk", ignorecommand},
    {"draw", ignorecommand},
    {"pause", ignorecommand},
    {"resume", ignorecommand},
    {"nps", ignorecommand},
    {"egtpath", ignorecommand},
};

// The command the word names as the driver stands, nullptr when the line is to be a move.
static const xboard_command *findcommand(const char *word) {
    for (const xboard_command &c : commands)
        if (!strcmp(word, c.word)) return c.analysis_only && !analyzing ? nullptr : &c;
    return nullptr;
}

int xboardcommand(const char *line) {
    char word[LINE_SIZE];
    if (sscanf(line, "%255s", word) != 1) return 1; // nothing but white space
    if (!strcmp(word, "quit")) return 0;
    if (const xboard_command *c = findcommand(word))
        c->handle(line, afterword(line, word));
    else
        opponentmove(word, word);
    return 1;
}

void xboard() {
    char line[LINE_SIZE];
    xboardstart();
    for (;;) {
        fflush(stdout);
        if (analyzing) {
            if (analysis_due && lines_before_thinking == 0) analysisstep();
        } else if (engine_side == pos.side && lines_before_thinking == 0) {
            enginemove();
            continue;
        }
        if (ponder_on && engine_side == PONDER_DUE) ponderstep();
        // A longer line is read to its end and its tail dropped.
        if (!readinput(line, LINE_SIZE)) return;
        if (lines_before_thinking > 0) --lines_before_thinking;
        if (!xboardcommand(line)) return;
        if (analyzing && changesanalysis(line)) analysis_due = 1;
    }
}
