// The xboard protocol driver: commands, time controls, the engine's move and pondering.
#include "shell/xboard.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "search/search.h"
#include "shell/config.h"
#include "shell/shell.h"

int engine_side = -1;
int saved_engine_side = -1;
int post_mode = 1;
move ponder_move = 0;
int resume = 0;

static const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr int LINE_SIZE = 256;

void positionreset() {
    ply = 0;
    first_move[0] = 0;
    hply = 0;
    fifty = 0;
    nodes = 0;
    max_depth = MAX_PLY;
    if (cfg::use_transposition && transposition_table) ttclear();
    for (move &m : last_pv) m = 0;
    evalcacheclear();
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

// A number of unsigned digits, optionally with a fraction ("0.5"); its value is not needed.
static int skipdecimal(const char *text) {
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return 0;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9';) ++p;
    return 1;
}

// "level MPS BASE INC": BASE in minutes or minutes:seconds, INC possibly with a fraction.
static void levelcommand(const char *args) {
    long mps, minutes, seconds = 0;
    const char *p;
    if (!readint(args, &mps, &p) || mps < 0) return;
    if (*p != ' ' && *p != '\t') return;
    if (!readint(p, &minutes, &p) || minutes < 0) return;
    if (*p == ':') {
        if (p[1] < '0' || p[1] > '9' || !readint(p + 1, &seconds, &p) || seconds < 0) return;
    }
    if ((*p != ' ' && *p != '\t') || !skipdecimal(p)) return;
    // Time arithmetic is unsigned 32-bit, as the clock is.
    uint32_t base_ms = uint32_t(minutes) * 60000u + uint32_t(seconds) * 1000u;
    if (mps != 0) {
        time_mode = 0;
        time_budget = int(base_ms / (uint32_t(mps) + 1u));
    } else {
        time_mode = 1;
        time_budget = int(base_ms / 30u);
    }
}

// ---- the engine's side of the game ------------------------------------------------------------
void xboardstart() {
    printf("\n");
    signal(SIGINT, SIG_IGN);
    setboard(START_FEN);
    positionreset();
    post_mode = 1;
    engine_side = -1;
    ponder_move = 0;
    pondering = 0;
    saved_engine_side = -1;
    resume = 0;
}

void enginemove() {
    pondering = 0;
    if (hply >= MAX_GAME_PLY) {
        printf("1/2-1/2 {Game too long}\n"); // a result claim, so the GUI ends the game
        engine_side = -1;
        return;
    }
    move best = think(post_mode, resume);
    // A resumption belongs to the one thinking that follows the predicted reply.
    resume = 0;
    if (best == 0) {
        engine_side = -1;
        return;
    }
    char text[8];
    snprintf(text, sizeof text, "%s", movetext(best));
    ply = 0;
    checkcondition();
    if (!makemove(best)) {
        engine_side = -1;
        return;
    }
    printf("move %s\n", text);
    if (gameover()) engine_side = -1;
    if (cfg::thinking_on_opponent_time) {
        saved_engine_side = engine_side;
        ponder_move = last_pv[1];
        engine_side = -2;
    }
}

void ponderstep() {
    engine_side = saved_engine_side;
    if (ponder_move == 0 || hply >= MAX_GAME_PLY) return;
    ply = 0;
    checkcondition();
    if (!validmove(ponder_move) || !makemove(ponder_move)) return;
    if (!gameover(1)) {
        pondering = 1;
        think(post_mode, 0);
        pondering = 0;
    }
    unmakemove();
    // gameover() counted the reply's ply from 0 again, so the take-back left ply at -1.
    ply = 0;
}

static void opponentmove(const char *line, const char *word) {
    move m = parsemove(line);
    if (m == 0) {
        printf("Error (unknown command): %s\n", word);
        return;
    }
    if (hply >= MAX_GAME_PLY) {
        printf("Illegal move (game too long): %s\n1/2-1/2 {Game too long}\n", movetext(m));
        engine_side = -1;
        return;
    }
    ply = 0;
    checkcondition();
    if (!makemove(m)) {
        printf("Illegal move: %s\n", movetext(m));
        return;
    }
    if (gameover()) engine_side = -1;
    if (cfg::thinking_on_opponent_time) resume = m == ponder_move;
}

// A new game or position: the pondering of the old one must not carry over.
static void newposition() {
    positionreset();
    ponder_move = 0;
    resume = 0;
}

// "white" and "black" may hand the move to the other side; the key follows the side to move.
// An en-passant square then belongs to the side now moving, whose pawns would "capture" an
// empty square behind their own line, so it goes, and its key term with it.
static void setsides(int to_move) {
    if (side != to_move) {
        hash_key ^= zobrist_side;
        if (ep) {
            hash_key ^= zobrist_ep_sq[ep] ^ zobrist_ep_sq[0];
            ep = 0;
        }
    }
    side = to_move;
    xside = to_move ^ 1;
    engine_side = to_move ^ 1;
}

int xboardcommand(const char *line) {
    char word[LINE_SIZE];
    if (sscanf(line, "%255s", word) != 1) return 1; // nothing but white space
    const char *args = strstr(line, word) + strlen(word);
    long v;
    const char *end;

    if (!strcmp(word, "xboard")) {
    } else if (!strcmp(word, "protover")) {
        printf("feature ping=1 setboard=1 san=0 usermove=0\n");
        printf("feature playother=0 time=1 draw=0 analyze=0\n");
        printf("feature sigint=0 sigterm=0 colors=1 pause=0\n");
        printf("feature myname=\"Orvan %s\" done=1\n", ORVAN_VERSION);
    } else if (!strcmp(word, "new")) {
        setboard(START_FEN);
        newposition();
        engine_side = BLACK;
    } else if (!strcmp(word, "quit")) {
        return 0;
    } else if (!strcmp(word, "force")) {
        engine_side = -1;
    } else if (!strcmp(word, "go")) {
        engine_side = side;
    } else if (!strcmp(word, "hard") || !strcmp(word, "easy")) {
    } else if (!strcmp(word, "white")) {
        setsides(WHITE);
    } else if (!strcmp(word, "black")) {
        setsides(BLACK);
    } else if (!strcmp(word, "st")) {
        if (readint(args, &v, &end) && v >= 0) {
            time_budget = int(uint32_t(v) * 950u);
            time_mode = 2;
        }
    } else if (!strcmp(word, "sd")) {
        if (readint(args, &v, &end)) max_depth = int(v);
    } else if (!strcmp(word, "level")) {
        levelcommand(args);
    } else if (!strcmp(word, "time")) {
        // A negative time (the flag has fallen) keeps the last budget.
        if (readint(args, &v, &end) && v >= 0 && time_mode == 1)
            time_budget = int(uint32_t(v) * 10u / 30u);
    } else if (!strcmp(word, "otim")) {
    } else if (!strcmp(word, "setboard")) {
        while (*args == ' ' || *args == '\t') ++args;
        // A refused record has printed its error; the game so far stays on the board.
        if (setboard(args)) newposition();
        engine_side = -1;
    } else if (!strcmp(word, "ping")) {
        // Commands are handled in order, so every earlier one is done when this answers.
        char token[LINE_SIZE];
        if (sscanf(args, "%255s", token) == 1) printf("pong %s\n", token);
    } else if (!strcmp(word, "post")) {
        post_mode = 1;
    } else if (!strcmp(word, "nopost")) {
        post_mode = 0;
    } else {
        opponentmove(line, word);
    }
    return 1;
}

// One input line into buf; a longer line is read to its end and its tail dropped. 0 at end of
// input.
static int readline(char *buf, int size) {
    int n = 0, c;
    while ((c = getchar()) != EOF && c != '\n')
        if (n < size - 1) buf[n++] = char(c);
    buf[n] = '\0';
    return c != EOF || n > 0;
}

void xboard() {
    char line[LINE_SIZE];
    xboardstart();
    for (;;) {
        fflush(stdout);
        if (engine_side == side) {
            enginemove();
            continue;
        }
        if (cfg::thinking_on_opponent_time && engine_side == -2) ponderstep();
        if (!readline(line, LINE_SIZE)) return;
        if (!xboardcommand(line)) return;
    }
}
