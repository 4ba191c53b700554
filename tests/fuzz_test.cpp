// Seeded random and adversarial UCI and xboard sessions against the built engine: every go ends,
// every move it gives is legal, every answer to a line is the one the line asks, nothing crashes.
//
// The harness keeps its own copy of the game in the engine's library (the generator the perft
// tests hold to the reference counts) and checks each answer against it. ORVAN_FUZZ_SESSIONS
// (sessions of each protocol), ORVAN_FUZZ_STEPS (lines of a session) and ORVAN_FUZZ_SEED (the
// first session's seed) make the long run; a failure names its seed and the session's last lines.
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "position/current.h"
#include "position/position.h"
#include "support/relay.h"
#include "support/support.h"
#include "support/text.h"

namespace {

// Long enough for the sanitized engine's slowest small search, far below a hang.
constexpr int ANSWER_MS = 30000;
// The short run's size, when the environment names none.
constexpr int SHORT_SESSIONS = 30, SHORT_STEPS = 80, SANITIZED_STEPS = 60;

int envnumber(const char *name, int fallback) {
    const char *v = getenv(name);
    return v && *v ? atoi(v) : fallback;
}

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char *const GOOD_FENS[] = {
    START,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 b - - 0 1",
};
const char *const BAD_FENS[] = {
    "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",
    "P3k3/8/8/8/8/8/8/p3K3 w - - 0 1",
    "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",
    "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
    "4k3/8/8/8/8/8/8/8 w - - 0 1",
    "k7/pppppppp/nnnnnnnn/8/8/8/8/K7 w - - 0 1",
    "8/8/8/8 w - -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
};
// Words that are commands of either protocol: a junk line must not start with one.
const char *const COMMAND_WORDS[] = {
    "uci",  "isready",  "ucinewgame", "position", "go",     "stop",    "ponderhit", "setoption",
    "quit", "debug",    "register",   "xboard",   "new",    "force",   "protover",  "option",
    "hard", "easy",     "white",      "black",    "st",     "sd",      "level",     "time",
    "otim", "setboard", "ping",       "undo",     "remove", "analyze", "exit",      ".",
    "?",    "memory",   "cores",      "usermove", "post",   "nopost",
};

// The harness's copy of the game: the library's position, set and played as the engine's.
struct model {
    // Sets fen as the drivers do; false, the position kept, when the drivers refuse it.
    static bool set(const std::string &fen) {
        int accepted = 0;
        capture([&] { accepted = setgameboard(pos, fen.c_str()); });
        if (accepted) pos.ply = pos.hply = pos.fifty = 0, pos.first_move[0] = 0;
        return accepted;
    }
    // Plays text when it is a legal move here.
    static bool play(const std::string &text) {
        const move m = parsemove(pos, text.c_str());
        pos.ply = 0;
        checkcondition(pos);
        return m != 0 && pos.hply < MAX_GAME_PLY && makemove(pos, m);
    }
    static std::vector<std::string> legal() {
        std::vector<std::string> texts;
        for (move m : legalmoves()) texts.push_back(movetext(m));
        return texts;
    }
    static bool islegal(const std::string &text) {
        for (const std::string &t : legal())
            if (t == text) return true;
        return false;
    }
};

class fuzz_session {
  public:
    explicit fuzz_session(unsigned seed) : seed_(seed), rng_(seed) {
        engine_setup();
        dir_ = engine_dir(TEST_OPTIONS);
        started_ = engine_start(e_, "orvan", ORVAN_BIN, {}, dir_);
        model::set(START);
    }
    // A session that failed may leave the engine thinking: it is stopped (killed if need be).
    ~fuzz_session() {
        if (e_.pid >= 0) engine_stop(e_, 1000);
        remove_dir(dir_);
    }

    bool ok() const { return started_ && !failed_; }

    // Ends the session; its exit status must be 0.
    void finish() {
        const int status = engine_stop(e_, ANSWER_MS);
        if (status != 0) fail("exit status " + std::to_string(status));
    }

  protected:
    unsigned seed_;
    std::mt19937 rng_;
    engine_proc e_;
    std::string dir_, log_;
    bool started_ = false, failed_ = false;

    int pick(int n) { return int(rng_() % unsigned(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    template <size_t N> const char *oneof(const char *const (&items)[N]) {
        return items[pick(int(N))];
    }
    const char *oneof(std::initializer_list<const char *> items) {
        return items.begin()[pick(int(items.size()))];
    }

    void send(const std::string &line) {
        log_ += "> " + line + "\n";
        engine_send(e_, line);
    }
    // The lines up to one starting with prefix, into *seen; false (the session failed) when
    // none comes in time.
    bool await(const std::string &prefix, std::string *line = nullptr,
               std::string *seen = nullptr) {
        std::string lines;
        const int found = engine_expect(e_, prefix, ANSWER_MS, line, &lines);
        log_ += lines;
        if (seen) *seen = lines;
        if (!found) fail("no line starting \"" + prefix + "\" came");
        return found != 0;
    }
    void fail(const std::string &why) {
        if (failed_) return;
        failed_ = true;
        const size_t keep = 4000;
        const std::string tail = log_.size() > keep ? log_.substr(log_.size() - keep) : log_;
        ADD_FAILURE() << "seed " << seed_ << ": " << why << "\n...\n" << tail;
    }
    void expectmove(const std::string &text, const char *what) {
        if (!model::islegal(text)) fail(std::string(what) + " " + text + " is not legal");
    }

    // A line of printable junk whose first word is no command.
    std::string junk() {
        static const char alphabet[] = "abcdefgh12345678qrbnkKQx-+.:=/ 0e9";
        std::string line;
        for (int n = 1 + pick(24); n > 0; --n) line += alphabet[pick(sizeof alphabet - 1)];
        const std::string first = words_of(line).empty() ? "" : words_of(line)[0];
        for (const char *w : COMMAND_WORDS)
            if (first == w) return "x" + line;
        return line;
    }
    // A good record, a refused one, or a good one with characters replaced, inserted or dropped.
    std::string anyfen() {
        if (chance(40)) return oneof(GOOD_FENS);
        if (chance(40)) return oneof(BAD_FENS);
        static const char alphabet[] = "pnbrqkPNBRQK0123456789/wbx-KQkqaceh36";
        std::string fen = oneof(GOOD_FENS);
        for (int edits = 1 + pick(3); edits > 0; --edits) {
            const size_t at = size_t(pick(int(fen.size())));
            const char c = alphabet[pick(sizeof alphabet - 1)];
            switch (pick(3)) {
            case 0: fen[at] = c; break;
            case 1: fen.insert(fen.begin() + long(at), c); break;
            default: fen.erase(at, 1); break;
            }
        }
        return fen;
    }
    // A move text for the position: legal, well-formed but illegal, or no move at all.
    std::string anymove(bool *legal, bool *wellformed) {
        const std::vector<std::string> moves = model::legal();
        std::string text;
        if (!moves.empty() && chance(60)) {
            text = moves[size_t(pick(int(moves.size())))];
        } else {
            const char squares[] = {char('a' + pick(8)), char('1' + pick(8)), char('a' + pick(8)),
                                    char('1' + pick(8)), 0};
            text = squares;
            if (chance(20)) text += "nbrq"[pick(4)];
        }
        if (chance(15)) text += oneof({"x", "junk", "q", "Q", "1"});
        *wellformed = moveword(text.c_str()) != 0;
        *legal = model::islegal(text);
        return text;
    }
};

// ---- UCI ----------------------------------------------------------------------------------------

class uci_fuzz : public fuzz_session {
  public:
    using fuzz_session::fuzz_session;

    void run(int steps) {
        if (!started_) return fail("the engine did not start");
        send("uci");
        if (!await("uciok")) return;
        for (int k = 0; k < steps && ok(); ++k) step();
        if (ok()) finish();
    }

  private:
    void step() {
        switch (pick(10)) {
        case 0:
        case 1: return positionline();
        case 2:
        case 3:
        case 4: return goline();
        case 5: return waitedgo();
        case 6: return synced(junk());
        case 7: model::set(START); return synced("ucinewgame");
        case 8:
            return synced(oneof({"setoption name Hash value x", "setoption name Hash value 2",
                                 "setoption name Threads value 2", "setoption name Threads value 1",
                                 "setoption name Ponder value maybe", "stop", "ponderhit",
                                 "setoption name Clear Hash", "position", "position nowhere"}));
        default: send("isready"), await("readyok");
        }
    }

    // The line, then "isready": its "readyok" shows every line before it was handled.
    void synced(const std::string &line, std::string *seen = nullptr) {
        send(line);
        send("isready");
        await("readyok", nullptr, seen);
    }

    // "position startpos|fen F [moves ...]": random legal moves, now and then one that is not.
    void positionline() {
        const bool startpos = chance(30);
        const std::string fen = startpos ? START : anyfen();
        std::string line = startpos ? "position startpos" : "position fen " + fen;
        // The drivers read the record from the blank after "fen" on.
        const bool accepted = model::set(startpos ? fen : " " + fen);
        std::string seen;
        if (chance(70)) {
            // A refused record leaves its moves unplayed, and the first illegal move the rest.
            line += " moves";
            bool playing = accepted;
            for (int n = pick(12); n > 0; --n) {
                bool legal, wellformed;
                const std::string text = anymove(&legal, &wellformed);
                if (!legal && chance(70)) continue;
                line += " " + text;
                playing = playing && model::play(text);
            }
        }
        synced(line, &seen);
        if ((count(seen, "info string FEN refused") > 0) == accepted)
            fail(accepted ? "an accepted FEN was refused" : "a refused FEN was accepted");
    }

    struct go_words {
        std::string text;
        bool refused = false, perft = false, waits = false; // waits: ends only at "stop"
    };

    go_words anylimits() {
        go_words g;
        const auto add = [&](const std::string &w) { g.text += " " + w; };
        switch (pick(9)) {
        case 0: add("depth " + std::to_string(pick(6) - 2)); break;
        case 1: add("nodes " + std::string(oneof({"-5", "0", "1", "300", "5000"}))); break;
        case 2: add("movetime " + std::string(oneof({"-10", "0", "1", "20"}))); break;
        case 3: add("mate " + std::to_string(pick(4) - 1)); break;
        case 4: {
            const char *clock = oneof({"-1000", "0", "30", "200"});
            add(std::string("wtime ") + clock + " btime " + clock);
            if (chance(50)) add("winc 10 binc 10");
            if (chance(30)) add("movestogo " + std::to_string(pick(3)));
            break;
        }
        case 5:
            g.refused = true;
            add(oneof({"depth", "depth x", "movetime 1e3", "nodes 12abc", "wtime 10.5", "mate"}));
            break;
        case 6:
            g.perft = true;
            add("perft " + std::to_string(pick(5) - 1));
            break;
        case 7:
            g.waits = true;
            add(chance(50) ? "infinite" : "ponder");
            if (chance(50)) add("depth " + std::to_string(pick(4)));
            break;
        default: add("depth " + std::to_string(1 + pick(3)) + " nodes 20000"); break;
        }
        if (!g.refused && !g.perft && !g.waits && chance(20)) add("searchmoves e2e4");
        return g;
    }

    // "go" with random limits: a bestmove legal here, a perft count, or a refusal and no search.
    void goline() {
        const go_words g = anylimits();
        send("go" + g.text);
        if (g.waits) {
            if (chance(50)) send(chance(50) ? "isready" : "ponderhit");
            send("stop");
        }
        if (g.refused || g.perft) {
            std::string seen;
            send("isready");
            if (!await("readyok", nullptr, &seen)) return;
            if (count(seen, "bestmove")) fail("a go that searches nothing gave a bestmove");
            const char *answer = g.refused ? "info string go refused: " : "info string ";
            if (!count(seen, answer)) fail("no answer to go" + g.text);
            return;
        }
        checkbestmove();
    }

    // A search that ends by itself while a line is waiting: "isready" is answered during it, or
    // after it when the search never looked at its input.
    void waitedgo() {
        send("go depth " + std::to_string(1 + pick(3)));
        send("isready");
        std::string seen;
        checkbestmove(&seen);
        if (ok() && !count(seen, "readyok\n")) await("readyok");
    }

    void checkbestmove(std::string *seen = nullptr) {
        std::string line;
        if (!await("bestmove ", &line, seen)) return;
        const std::vector<std::string> w = words_of(line);
        const bool none = model::legal().empty();
        if (w.size() < 2 || (none && w[1] != "0000")) return fail("bad bestmove line");
        if (none) return;
        expectmove(w[1], "bestmove");
        if (w.size() == 4 && model::play(w[1])) {
            expectmove(w[3], "ponder move");
            pos.ply = 1;
            unmakemove(pos);
            pos.ply = 0;
        }
    }
};

// ---- xboard -------------------------------------------------------------------------------------

class xboard_fuzz : public fuzz_session {
  public:
    using fuzz_session::fuzz_session;

    void run(int steps) {
        if (!started_) return fail("the engine did not start");
        send("xboard");
        send("protover 2");
        if (!await("feature myname=")) return;
        send("new");
        send("force");
        model::set(START);
        for (int k = 0; k < steps && ok(); ++k) step();
        if (ok()) finish();
    }

  private:
    int pings_ = 0;
    int played_ = 0; // moves since the last new or setboard, for undo

    void step() {
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: return usermove();
        case 3:
        case 4: return enginemove();
        case 5: return setboard();
        case 6: return synced(junk());
        case 7: return undo();
        case 8: return analysis();
        default:
            return synced(oneof({"new\nforce", "post", "nopost", "otim 100", "ping 7", "?", "easy",
                                 "memory 4", "cores 1", "option pawn=x", "level 40 5"}));
        }
    }

    // The lines, then "ping N": its "pong N" shows every line before it was handled.
    void synced(const std::string &lines, std::string *seen = nullptr) {
        for (const std::string &l : lines_of(lines)) send(l);
        if (lines.compare(0, 3, "new") == 0) model::set(START), played_ = 0;
        const std::string ping = "fuzz" + std::to_string(++pings_);
        send("ping " + ping);
        await("pong " + ping, nullptr, seen);
    }

    void usermove() {
        bool legal, wellformed;
        const std::string text = anymove(&legal, &wellformed);
        const bool prefixed = chance(20);
        std::string seen;
        synced((prefixed ? "usermove " : "") + text, &seen);
        if (legal) {
            model::play(text);
            ++played_;
            if (count(seen, "Illegal move") || count(seen, "Error")) fail("a legal move refused");
        } else if (wellformed) {
            if (!count(seen, "Illegal move: " + text + "\n")) fail("no Illegal move line");
        } else if (!count(seen, "Error (unknown command): ")) {
            fail("no Error line for a line that is no move");
        }
    }

    // Limits that end at once or soon, then "go": a legal move, after which the engine is put
    // back in force mode.
    void enginemove() {
        if (model::legal().empty()) return;
        send("sd " + std::to_string(pick(5) - 1));
        send(oneof({"st 0", "st 1", "level 40 0 0", "level 0 0 0", "time -100", "time 0", "time 30",
                    "level 0 1 0", "nopost"}));
        send("go");
        std::string line;
        if (!await("move ", &line)) return;
        const std::vector<std::string> w = words_of(line);
        if (w.size() != 2) return fail("bad move line");
        expectmove(w[1], "move");
        model::play(w[1]);
        ++played_;
        synced("force");
    }

    void setboard() {
        const std::string fen = anyfen();
        const bool accepted = model::set(fen);
        if (accepted) played_ = 0;
        std::string seen;
        synced("setboard " + fen, &seen);
        if ((count(seen, "Error (illegal position)") > 0) == accepted)
            fail(accepted ? "an accepted setboard was refused" : "a refused setboard was taken");
    }

    void undo() {
        synced("undo");
        if (played_ == 0) return;
        --played_;
        pos.ply = 1;
        unmakemove(pos);
        pos.ply = 0;
    }

    void analysis() {
        send("analyze");
        send(".");
        synced("exit");
    }
};

// The sessions of one protocol the environment asks for (the short run without it); the first
// failing session ends the run, its seed named.
template <class session_kind> void runsessions() {
    const int sessions = envnumber("ORVAN_FUZZ_SESSIONS", SHORT_SESSIONS);
    const int steps =
        envnumber("ORVAN_FUZZ_STEPS", getenv("ORVAN_SANITIZED") ? SANITIZED_STEPS : SHORT_STEPS);
    const unsigned seed = unsigned(envnumber("ORVAN_FUZZ_SEED", 1));
    for (int s = 0; s < sessions; ++s) {
        session_kind session(seed + unsigned(s));
        session.run(steps);
        if (!session.ok()) break;
    }
}

TEST(Fuzz, UciSessionsEndEveryGoWithALegalMoveAndNeverCrash) {
    runsessions<uci_fuzz>();
}

TEST(Fuzz, XboardSessionsPlayOnlyLegalMovesAndAnswerEveryLine) {
    runsessions<xboard_fuzz>();
}

} // namespace
