// The xboard driver: scripted sessions of the built engine, time controls, sides, pondering.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/options.h"
#include "position/current.h"
#include "search/search.h"
#include "search/timeman.h"
#include "shell/shell.h"
#include "shell/xboard.h"
#include "support/relay.h"
#include "support/support.h"
#include "support/text.h"

namespace {

const std::string FEATURES_FIRST = "feature ping=1 setboard=1 san=0 usermove=0\n"
                                   "feature playother=0 time=1 draw=0 analyze=1 exclude=1\n"
                                   "feature sigint=0 sigterm=0 colors=1 pause=0 memory=1 smp=1\n"
                                   "feature variants=\"normal,fischerandom\"\n";
const std::string FEATURES_LAST = "feature myname=\"Orvan 3.0 QV\" done=1\n";

// The protocol's option lines: MultiPV, then the options a GUI may set at their values in the
// test parameters (a key they leave out reads 0 and is offered at its nearest bound).
std::string optionfeatures() {
    engine_setup();
    std::string text = "feature option=\"MultiPV -spin 1 1 256\"\n";
    for (const option_entry &o : option_registry) {
        if (!guioption(o)) continue;
        const int32_t v = std::clamp(optionvalue(o), o.min, o.max);
        text += "feature option=\"" + std::string(guiname(o)) +
                (o.text ? " -string " + *o.text
                 : o.type == option_type::switch_
                     ? " -check " + std::to_string(v)
                     : " -spin " + std::to_string(v) + " " + std::to_string(o.min) + " " +
                           std::to_string(o.max)) +
                "\"\n";
    }
    return text;
}
const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The test parameters with one General switch changed.
std::string options_with(const char *key, const char *value) {
    std::string ini = TEST_OPTIONS;
    std::string from = std::string(key) + "=";
    size_t at = ini.find(from);
    size_t end = ini.find('\n', at);
    ini.replace(at, end - at, from + value);
    return ini;
}

// The parameters with a line added at the top of a section.
std::string options_adding(const std::string &ini, const char *section, const std::string &line) {
    std::string text = ini;
    const std::string header = std::string("[") + section + "]\n";
    const size_t at = text.find(header);
    return text.insert(at + header.size(), line + "\n");
}

std::string newdir(const std::string &ini) {
    std::string dir = make_tempdir();
    write_file(dir + "/option.ini", ini);
    copy_shipped("zobrist.dat", dir);
    return dir;
}

void removedir(const std::string &dir) {
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// What the driver prints for the given input lines (the menu word "xboard" is sent first);
// the start-up text up to the menu prompt is cut off.
std::string session(const std::string &input, const std::string &ini = TEST_OPTIONS) {
    std::string dir = newdir(ini);
    run_result r = run_binary(ORVAN_BIN, {}, dir, "xboard\n" + input, 120);
    removedir(dir);
    EXPECT_EQ(r.status, 0);
    size_t prompt = r.out.find("Orvan> ");
    EXPECT_NE(prompt, std::string::npos) << r.out;
    return prompt == std::string::npos ? r.out : r.out.substr(prompt + 7);
}

std::vector<std::string> move_lines(const std::string &out) {
    std::vector<std::string> moves;
    for (auto &l : lines_of(out))
        if (l.compare(0, 5, "move ") == 0) moves.push_back(l.substr(5));
    return moves;
}

bool ismoveline(const std::string &line) {
    return line.compare(0, 5, "move ") == 0 && ismovetext(line.substr(5));
}

// The depth of a thinking line ("depth score time nodes ..."), or -1 for other lines and for
// the line of a failed window.
int thinkingdepth(const std::string &line) {
    if (failline(line)) return -1;
    std::vector<std::string> w = words_of(line);
    if (w.size() < 4 || !iswhole(w[0]) || !iswhole(w[1], true) || !iswhole(w[2]) || !iswhole(w[3]))
        return -1;
    return std::stoi(w[0]);
}

// ---- the protocol, byte for byte ---------------------------------------------------------------

TEST(XboardSession, ProtoverPrintsFeaturesAndTheGuisRepliesAreTakenSilently) {
    EXPECT_EQ(session("protover 2\naccepted setboard\nrejected usermove\nquit\n"),
              "\n" + FEATURES_FIRST + optionfeatures() + FEATURES_LAST);
}

// The commands a GUI sends in an ordinary game (xboard, or an ICS through it) get no error, and
// the game goes on as if they had not come: the engine still answers its move.
TEST(XboardSession, OrdinaryGuiCommandsAreTakenSilently) {
    const std::string ordinary = "random\ncomputer\nname Fairy-Max 5.0b\nrating 2100 1900\n"
                                 "ics freechess.org\nhint\nbk\ndraw\npause\nresume\n"
                                 "nps 100000\negtpath syzygy /tmp\nexclude e2e4\ninclude all\n"
                                 "result 1-0 {White mates}\n";
    EXPECT_EQ(session("new\n" + ordinary + "force\n"), "\n");
    const std::string out = session("new\n" + ordinary + "new\nsd 2\ngo\n");
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("move "), std::string::npos) << out;
}

TEST(XboardSession, ProtoverOffersTheSearchAndEvaluationOptionsWithTheirBounds) {
    const std::string out = session("protover 2\n", options_with("pawn", "111"));
    for (const char *line : {"feature option=\"pawn -spin 111 1 5000\"\n",
                             "feature option=\"castling -spin 20 -1000 1000\"\n",
                             "feature option=\"do_beta_pruning -check 1\"\n",
                             "feature option=\"lmr_divisor -spin 50 50 1000\"\n",
                             "feature option=\"Move Overhead -spin 0 0 5000\"\n",
                             "feature option=\"UCI_LimitStrength -check 0\"\n",
                             "feature option=\"UCI_Elo -spin 1000 1000 2500\"\n"})
        EXPECT_EQ(count(out, line), 1) << line << out;
    EXPECT_EQ(count(out, "feature option=\"verbose"), 0) << out;
    EXPECT_EQ(count(out, "feature option=\"transposition_tables_size"), 0) << out;
    EXPECT_LT(out.find("feature option="), out.find(FEATURES_LAST)) << out;
}

struct option_reply {
    const char *input;
    const char *output;
};

class XboardOption : public testing::TestWithParam<option_reply> {};

TEST_P(XboardOption, IsTakenHeldToItsBoundsOrRefused) {
    EXPECT_EQ(session(std::string(GetParam().input) + "\n"), std::string("\n") + GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, XboardOption,
    testing::Values(
        option_reply{"option pawn=120", ""}, option_reply{"option do_beta_pruning=0", ""},
        option_reply{"option PAWN = 120 ", ""},
        option_reply{"option pawn=5001",
                     "telluser pawn=5001 is above its maximum 5000; using 5000.\n"},
        option_reply{"option lmr_divisor=10",
                     "telluser lmr_divisor=10 is below its minimum 50; using 50.\n"},
        option_reply{"option do_beta_pruning=2",
                     "telluser do_beta_pruning=2 is above its maximum 1; using 1.\n"},
        option_reply{"option Contempt=3", "Error (unknown option): option Contempt=3\n"},
        option_reply{"option verbose=1", "Error (unknown option): option verbose=1\n"},
        option_reply{"option pawn=x", "Error (bad value): option pawn=x\n"},
        option_reply{"option pawn=12x", "Error (bad value): option pawn=12x\n"},
        option_reply{"option pawn", "Error (bad value): option pawn\n"},
        option_reply{"option MultiPV=3", ""},
        option_reply{"option multipv=0", "telluser MultiPV=0 is below its minimum 1; using 1.\n"},
        option_reply{"option MultiPV=257",
                     "telluser MultiPV=257 is above its maximum 256; using 256.\n"},
        option_reply{"option MultiPV=two", "Error (bad value): option MultiPV=two\n"}));

// The thinking lines without their time column, and the move; no line of a failed window.
std::string withouttime(const std::string &out) {
    std::string kept;
    for (const std::string &l : lines_of(out)) {
        if (failline(l)) continue;
        std::vector<std::string> w = words_of(l);
        if (thinkingdepth(l) >= 0) w.erase(w.begin() + 2);
        for (const std::string &word : w) kept += word + " ";
        kept += "\n";
    }
    return kept;
}

// An option set in the game, even after moves changed the material, searches as the file's.
TEST(XboardSession, AnOptionSearchesAsOptionIniSayingSo) {
    const struct {
        const char *key, *value;
    } rows[] = {{"pawn", "180"}, {"queen", "2000"}, {"futility_margin", "50"}, {"tandem", "80"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        const std::string moves = "new\nforce\ne2e4\nd7d5\ne4d5\n";
        const std::string go = "sd 4\npost\ngo\n";
        const std::string set = std::string("option ") + r.key + "=" + r.value + "\n";
        const std::string by_option = session(moves + set + go);
        const std::string by_file = session(moves + go, options_with(r.key, r.value));
        EXPECT_EQ(withouttime(by_option), withouttime(by_file));
        EXPECT_EQ(count(by_option, "\nmove "), 1) << by_option;
    }
}

TEST(XboardSession, QuietCommandsPrintNothing) {
    EXPECT_EQ(session("xboard\nhard\neasy\notim 300\npost\nnopost\nforce\nlevel 40 5 0\n"
                      "time 3000\nst 10\nsd 4\n\n   \t\n?\nmemory 16\nundo\nremove\nquit\n"
                      "protover 2\n"),
              "\n");
}

TEST(XboardSession, PingIsAnsweredAfterTheReplyMove) {
    std::string out = session("new\nnopost\nsd 2\nst 100\ne2e4\nping 7\nping\nquit\n");
    std::vector<std::string> l = lines_of(out);
    ASSERT_EQ(l.size(), 3u) << out;
    EXPECT_TRUE(ismoveline(l[1])) << out;
    EXPECT_EQ(l[2], "pong 7");
}

TEST(XboardSession, EndOfInputEndsTheDriver) {
    EXPECT_EQ(session("new\nforce\ne2e4"), "\n");
}

TEST(XboardSession, NewThenOpponentMoveGetsAReply) {
    std::string out = session("new\nnopost\nsd 3\nst 100\ne2e4\n");
    std::vector<std::string> l = lines_of(out);
    ASSERT_EQ(l.size(), 2u) << out;
    EXPECT_EQ(l[0], "");
    EXPECT_TRUE(ismoveline(l[1])) << out;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", l[1].substr(5)})) << out;
}

TEST(XboardSession, PostPrintsThinkingLinesUpToTheDepthLimit) {
    std::string out = session("new\nsd 3\nst 100\nd2d4\n");
    std::vector<std::string> l = lines_of(out);
    ASSERT_EQ(l.size(), 5u) << out;
    for (int d = 1; d <= 3; ++d) {
        // depth score time nodes Phs:p Phx:p and the line's moves
        std::vector<std::string> w = words_of(l[size_t(d)]);
        ASSERT_GE(w.size(), 7u) << l[size_t(d)];
        EXPECT_EQ(thinkingdepth(l[size_t(d)]), d) << l[size_t(d)];
        EXPECT_TRUE(w[4].size() == 5 && w[4].compare(0, 4, "Phs:") == 0 && w[4][4] >= '0' &&
                    w[4][4] <= '7')
            << l[size_t(d)];
        EXPECT_TRUE(w[5].size() == 5 && w[5].compare(0, 4, "Phx:") == 0 && w[5][4] >= '0' &&
                    w[5][4] <= '7')
            << l[size_t(d)];
        for (size_t k = 6; k < w.size(); ++k) EXPECT_TRUE(ismovetext(w[k])) << l[size_t(d)];
    }
    EXPECT_TRUE(ismoveline(l[4])) << out;
}

TEST(XboardSession, ForceModeTakesMovesWithoutReply) {
    EXPECT_EQ(session("new\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nf1b5\na7a6\nb5c6\nd7c6\ne1g1\n"), "\n");
}

TEST(XboardSession, WhiteThenGoPlaysWhite) {
    std::string out = session("new\nforce\nnopost\nsd 2\nst 100\nwhite\ngo\n");
    std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 1u) << out;
    EXPECT_TRUE(playable(START_FEN, moves)) << out;
}

TEST(XboardSession, WhiteAndBlackHandTheMoveOver) {
    // After 1. e4 Black is to move; "white" gives the move to White, the engine plays Black.
    std::string out = session("new\nforce\ne2e4\nwhite\nnopost\nsd 2\nst 100\nd2d4\n");
    std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 1u) << out;
    // The reply is a Black move in the position after 1. e4 and 2. d4 with White's move skipped.
    EXPECT_TRUE(playable("rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 1", moves))
        << out;
}

TEST(XboardSession, HandingTheMoveOverDropsTheEnPassantSquare) {
    // After 1. e4 the square e3 is no en-passant target for White: d2e3 would take an empty
    // square behind White's own pawn.
    EXPECT_EQ(session("new\nforce\ne2e4\nwhite\nd2e3\n"), "\nIllegal move: d2e3\n");
    // Both d2 and f2 attack e3; the engine playing White must never try such a capture.
    std::string out = session("new\nforce\ne2e4\nwhite\nnopost\nsd 3\nst 100\ngo\n");
    std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 1u) << out;
    EXPECT_TRUE(playable("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", moves))
        << out;
}

TEST(XboardSession, NoTimeToThinkStillGetsAMove) {
    // "st 0" leaves no time for even the first iteration; the engine must answer all the same.
    std::string out = session("new\nnopost\nst 0\ne2e4\n");
    std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 1u) << out;
    EXPECT_TRUE(playable("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", moves))
        << out;
}

TEST(XboardSession, SetboardThenGoMates) {
    EXPECT_EQ(session("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nnopost\nsd 3\nst 100\ngo\n"),
              "\nmove a1a8\n1-0 {White mates}\n");
}

TEST(XboardSession, SetboardLeavesForceMode) {
    // The engine played Black; after setboard it plays nobody until told.
    EXPECT_EQ(session("new\nsetboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\ne2e4\ne8d7\n"), "\n");
}

TEST(XboardSession, RefusedSetboardKeepsTheGame) {
    std::string out = session("new\nforce\ne2e4\nsetboard 8/8/8/8 w - -\ne7e5\n");
    std::vector<std::string> l = lines_of(out);
    ASSERT_EQ(l.size(), 2u) << out;
    EXPECT_EQ(l[1].compare(0, 9, "Error (il"), 0) << out;
}

TEST(XboardSession, BadMovesAreAnsweredAndChangeNothing) {
    // The bishop on e2 is pinned; e7e6 is not White's; the rest is not move text.
    EXPECT_EQ(session("setboard 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1\ne2d3\ne7e6\ne2e9\nhello world\n"
                      "E1F1\ne1f1\ne7f7\n"),
              "\nIllegal move: e2d3\nIllegal move: e7e6\n"
              "Error (unknown command): e2e9\nError (unknown command): hello\n"
              "Error (unknown command): E1F1\n");
}

TEST(XboardSession, PromotionNeedsItsLetter) {
    EXPECT_EQ(session("setboard 7k/P7/8/8/8/8/8/K7 w - - 0 1\na7a8\na7a8Q\na7a8n\nh8g7\n"),
              "\nIllegal move: a7a8\nError (unknown command): a7a8Q\n");
}

// Each line against a position, then a move that is legal only if the line changed nothing:
// its silence shows the position stayed as it was.
TEST(XboardSession, AMoveIsItsExactTextAndARefusedOneChangesNothing) {
    struct row {
        const char *fen, *line, *answer, *then;
    } rows[] = {
        {START_FEN, "e2e4junk", "Error (unknown command): e2e4junk", "e2e4"},
        {START_FEN, "e7e5xyz", "Error (unknown command): e7e5xyz", "e2e4"},
        {START_FEN, "E2E4", "Error (unknown command): E2E4", "e2e4"},
        {START_FEN, "e2e4q", "Illegal move: e2e4q", "e2e4"},
        {START_FEN, "d2d4q", "Illegal move: d2d4q", "d2d4"},
        {START_FEN, "e2e5", "Illegal move: e2e5", "e2e4"},
        {START_FEN, "e7e5", "Illegal move: e7e5", "e2e4"},
        {START_FEN, "usermove e2e5", "Illegal move: e2e5", "e2e4"},
        {START_FEN, "usermove e2e4x", "Error (unknown command): usermove", "e2e4"},
        {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 b - - 0 1", "a7a8q", "Illegal move: a7a8q", "a7a8"},
        {"7k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8", "Illegal move: a7a8", "a7a8q"},
        {"7k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8k", "Error (unknown command): a7a8k", "a7a8n"},
        {"7k/P7/8/8/8/8/8/K7 w - - 0 1", "a7a8qq", "Error (unknown command): a7a8qq", "a7a8r"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(session(std::string("setboard ") + r.fen + "\n" + r.line + "\n" + r.then + "\n"),
                  std::string("\n") + r.answer + "\n");
    }
}

// A position no game can reach is refused with the designed line; the game goes on as before.
TEST(XboardSession, AnUnreachablePositionIsRefusedAndKeepsTheGame) {
    struct row {
        const char *fen, *why;
    } rows[] = {
        {"4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},
        {"P3k3/8/8/8/8/8/8/p3K3 w - - 0 1", "a pawn on the first or last rank"},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "more than 8 white pawns"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "no white king"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "more than one white king"},
        {"k7/pppppppp/nnnnnnnn/8/8/8/8/K7 w - - 0 1", "more than 15 black pieces besides the king"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        EXPECT_EQ(session(std::string("new\nforce\ne2e4\nsetboard ") + r.fen + "\ne7e5\n"),
                  std::string("\nError (illegal position): ") + r.why + "\n");
    }
}

// No time or depth to think still gives a legal move, at once.
TEST(XboardSession, ZeroLimitsAnswerAtOnceWithALegalMove) {
    const char *limits[] = {"st 0",
                            "sd 0",
                            "sd -1",
                            "level 40 0 0",
                            "level 0 0 0",
                            "level 0 5 0\ntime -100",
                            "level 0 5 0\ntime 0",
                            "level 40 5 0\ntime -100"};
    // The test parameters think with the designed budget; the time manager is tried as well.
    const std::string with_manager = options_adding(TEST_OPTIONS, "Search", "time_manager=1");
    for (const std::string &ini : {std::string(TEST_OPTIONS), with_manager}) {
        for (const char *limit : limits) {
            SCOPED_TRACE(limit);
            std::string out = session(std::string("new\nnopost\n") + limit + "\ne2e4\n", ini);
            std::vector<std::string> moves = move_lines(out);
            ASSERT_EQ(moves.size(), 1u) << out;
            EXPECT_TRUE(playable(START_FEN, {"e2e4", moves[0]})) << out;
        }
    }
}

TEST(XboardSession, LongLineIsOneLine) {
    std::string spaces(300, ' ');
    std::string word(300, 'x');
    std::string move = "e2e4" + std::string(296, ' ') + "quit";
    // A command word past the buffer is named as far as it was read.
    EXPECT_EQ(session(spaces + "quit\n" + word + "\nnew\nforce\n" + move + "\ne7e5\n"),
              "\nError (unknown command): " + std::string(255, 'x') + "\n");
}

TEST(XboardSession, InterruptSignalIsIgnored) {
    std::string dir = newdir(TEST_OPTIONS);
    engine_proc e;
    ASSERT_TRUE(engine_start(e, "orvan", ORVAN_BIN, {}, dir));
    engine_send(e, "xboard");
    engine_send(e, "protover 2");
    ASSERT_TRUE(engine_expect(e, "feature myname=", 10000, nullptr));
    kill(e.pid, SIGINT);
    engine_send(e, "protover 2");
    std::string line;
    EXPECT_TRUE(engine_expect(e, "feature myname=", 10000, &line));
    EXPECT_EQ(engine_stop(e), 0);
    removedir(dir);
}

// ---- game ends -------------------------------------------------------------------------------

int haslegalmove() {
    pos.ply = 0;
    genmoves(pos);
    checkcondition(pos);
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i)
        if (makemove(pos, pos.move_stack[i].m)) {
            unmakemove(pos);
            return 1;
        }
    return 0;
}

// A walk of 100 quiet piece moves from fen that never repeats a position, never ends the game
// before its last move and leaves a legal move after it (fixed seed).
std::vector<std::string> quietwalk(const char *fen) {
    engine_setup();
    setup_position(fen);
    std::vector<uint64_t> seen = {pos.hash_key};
    std::vector<std::string> walk;
    srand(7);
    while (walk.size() < 100) {
        pos.ply = 0;
        genmoves(pos);
        std::vector<move> quiet;
        for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
            move m = pos.move_stack[i].m;
            if (!(move_flags(m) & (MF_CAPTURE | MF_PAWN | MF_PROMOTE | MF_ENPASSANT)))
                quiet.push_back(m);
        }
        bool played = false;
        for (size_t tries = 0; tries < 4 * quiet.size() && !played; ++tries) {
            move m = quiet[size_t(rand()) % quiet.size()];
            pos.ply = 0;
            checkcondition(pos);
            if (!makemove(pos, m)) continue;
            bool fresh = std::find(seen.begin(), seen.end(), pos.hash_key) == seen.end();
            bool last = walk.size() == 99;
            if (fresh && (last ? haslegalmove() : !gameover(1))) {
                seen.push_back(pos.hash_key);
                walk.push_back(movetext(m));
                played = true;
            } else {
                unmakemove(pos);
            }
        }
        if (!played) {
            ADD_FAILURE() << "the walk got stuck after " << walk.size() << " moves";
            break;
        }
    }
    return walk;
}

TEST(XboardSession, GameEndsAreAnnouncedAndStopTheEngine) {
    const char *fifty_fen = "r3k2r/3q4/2n1b3/8/8/2N1B3/3Q4/R3K2R w - - 0 1";
    std::vector<std::string> walk = quietwalk(fifty_fen);
    ASSERT_EQ(walk.size(), 100u);
    std::string fifty_moves;
    for (size_t i = 0; i < 99; ++i) fifty_moves += walk[i] + "\n";
    // Each input hands the side to move after the last move to the engine first.
    struct game_end {
        const char *name;
        std::string input;
        std::string result;
    } cases[] = {
        {"fools_mate", "new\nforce\nf2f3\ne7e5\ng2g4\nblack\nd8h4\n", "0-1 {Black mates}"},
        {"stalemate", "setboard k7/8/8/1Q6/8/8/8/7K w - - 0 1\nwhite\nb5b6\n",
         "1/2-1/2 {Stalemate}"},
        {"repetition", "new\nforce\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nblack\nf6g8\n",
         "1/2-1/2 {Draw by repetition}"},
        {"fifty_moves",
         std::string("setboard ") + fifty_fen + "\n" + fifty_moves + "black\n" + walk[99] + "\n",
         "1/2-1/2 {Draw by fifty move rule}"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The depth limit goes after the new game or position, which would reset it.
        size_t first = c.input.find('\n') + 1;
        std::string input =
            c.input.substr(0, first) + "nopost\nsd 2\nst 100\n" + c.input.substr(first);
        EXPECT_EQ(session(input), "\n" + c.result + "\n");
    }
}

// "cores" sets the searchers of the next thinking; its move is legal, and so is the next one's
// with one searcher again.
TEST(XboardSession, CoresSearchesWithSeveralThreadsAndPlaysLegalMoves) {
    const std::string out = session("cores 4\nnew\nnopost\nsd 6\nst 100\nwhite\ngo\n");
    const std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 1u) << out;
    EXPECT_TRUE(ismovetext(moves[0])) << out;
    EXPECT_EQ(count(out, "Error"), 0) << out;
    const std::string again = session("cores 4\ncores 1\nnew\nnopost\nsd 6\nst 100\nwhite\ngo\n");
    EXPECT_EQ(move_lines(again).size(), 1u) << again;
}

TEST(XboardSession, RepetitionNeedsAThirdOccurrence) {
    // After one round trip the engine, playing White, is to move and moves.
    std::string out = session("new\nnopost\nsd 2\nst 100\nforce\ng1f3\ng8f6\nf3g1\nblack\nf6g8\n");
    EXPECT_EQ(move_lines(out).size(), 1u) << out;
}

// ---- in-process: the commands that set the clock and the sides --------------------------------

class XboardCommands : public testing::Test {
  protected:
    void SetUp() override {
        engine_setup();
        time_budget = 0;
        searcher.time_mode = 0;
        std::string out = capture([] { xboardstart(); });
        EXPECT_EQ(out, "\n");
    }
    std::string run(const char *line) {
        return capture([line] { EXPECT_EQ(xboardcommand(line), 1) << line; });
    }
};

TEST_F(XboardCommands, TimeControlsSetTheBudget) {
    struct budget_case {
        std::vector<const char *> lines;
        int budget;
        int mode;
    } cases[] = {
        {{"level 40 5 0"}, 7317, 0},
        {{"level 40 0:30 0"}, 731, 0},
        {{"level 0 5 0"}, 10000, 1},
        {{"level 0 5 0", "time 6000"}, 2000, 1},
        {{"level 0 1 0.5"}, 2000, 1},
        {{"level 0 2:30 12"}, 5000, 1},
        {{"level 40 5 0", "time 6000"}, 7317, 0},
        {{"st 10"}, 9500, 2},
        {{"st 10", "time 6000"}, 9500, 2},
        {{"st 10", "level 40 5 0"}, 7317, 0},
        // A clock at zero or below (the flag has fallen) leaves no time in any control.
        {{"level 0 5 0", "time 6000", "time -20"}, 0, 1},
        {{"level 0 5 0", "time 0"}, 0, 1},
        {{"level 40 5 0", "time -20"}, 0, 0},
        {{"level 40 0 0"}, 0, 0},
        {{"level 0 0 0"}, 0, 1},
        // A missing or malformed number leaves the old values.
        {{"st 10", "st"}, 9500, 2},
        {{"st 10", "st ten"}, 9500, 2},
        {{"st 10", "st -3"}, 9500, 2},
        {{"st 10", "st 99999999999"}, 9500, 2},
        {{"st 10", "level 40"}, 9500, 2},
        {{"st 10", "level 40 5"}, 7317, 0},
        {{"st 10", "level 40 5:"}, 9500, 2},
        {{"st 10", "level -1 5 0"}, 9500, 2},
        {{"st 10", "level x 5 0"}, 9500, 2},
        {{"st 10", "level 40 five 0"}, 9500, 2},
        {{"st 10", "level 40 5 x"}, 9500, 2},
        {{"level 0 5 0", "time"}, 10000, 1},
        {{"level 0 5 0", "time soon"}, 10000, 1},
    };
    for (auto &c : cases) {
        time_budget = 0;
        searcher.time_mode = 0;
        std::string trace;
        for (const char *l : c.lines) trace += std::string(l) + " | ";
        SCOPED_TRACE(trace);
        for (const char *l : c.lines) EXPECT_EQ(run(l), "");
        EXPECT_EQ(time_budget, c.budget);
        EXPECT_EQ(searcher.time_mode, c.mode);
    }
}

// What the driver records for the time manager, whatever the time mode.
TEST_F(XboardCommands, ClockCommandsFillTheClockRecord) {
    struct record_case {
        std::vector<const char *> lines;
        time_control want; // time_left, opponent_time, increment, base_time, moves_per_period,
                           // moves_to_go, move_number, move_time, depth, infinite
    } cases[] = {
        {{"level 40 5 0"}, {-1, -1, 0, 300000, 40, 0, 1, -1, 0, 0}},
        {{"level 40 5"}, {-1, -1, 0, 300000, 40, 0, 1, -1, 0, 0}},
        {{"level 40 5 \t"}, {-1, -1, 0, 300000, 40, 0, 1, -1, 0, 0}},
        {{"level 0 2 12"}, {-1, -1, 12000, 120000, 0, 0, 1, -1, 0, 0}},
        {{"level 0 0:30 0.25"}, {-1, -1, 250, 30000, 0, 0, 1, -1, 0, 0}},
        {{"level 0 1 0.5"}, {-1, -1, 500, 60000, 0, 0, 1, -1, 0, 0}},
        // "time" and "otim" count in every mode, "st" among them.
        {{"st 10", "time 6000", "otim 4500"}, {60000, 45000, 0, -1, 0, 0, 1, 10000, 0, 0}},
        {{"level 40 5 0", "time 6000"}, {60000, -1, 0, 300000, 40, 0, 1, -1, 0, 0}},
        // A fallen flag leaves no time; a malformed number leaves the old value.
        {{"time 6000", "time -20"}, {0, -1, 0, -1, 0, 0, 1, -1, 0, 0}},
        {{"time 6000", "time soon", "otim", "otim x"}, {60000, -1, 0, -1, 0, 0, 1, -1, 0, 0}},
        {{"level 40 5 0", "level 40 5:"}, {-1, -1, 0, 300000, 40, 0, 1, -1, 0, 0}},
        {{"st 10", "level 40 5 0"}, {-1, -1, 0, 300000, 40, 0, 1, -1, 0, 0}},
        {{"level 40 5 0", "st 10"}, {-1, -1, 0, 300000, 40, 0, 1, 10000, 0, 0}},
        {{"sd 4"}, {-1, -1, 0, -1, 0, 0, 1, -1, 4, 0}},
        // A new game forgets the clocks and the depth, and keeps the control.
        {{"level 0 5 0", "time 6000", "otim 6000", "sd 4", "new"},
         {-1, -1, 0, 300000, 0, 0, 1, -1, 0, 0}},
    };
    for (auto &c : cases) {
        std::string trace;
        for (const char *l : c.lines) trace += std::string(l) + " | ";
        SCOPED_TRACE(trace);
        capture([] { xboardstart(); });
        for (const char *l : c.lines) EXPECT_EQ(run(l), "");
        const time_control &g = game_clock, &w = c.want;
        EXPECT_EQ(g.time_left, w.time_left);
        EXPECT_EQ(g.opponent_time, w.opponent_time);
        EXPECT_EQ(g.increment, w.increment);
        EXPECT_EQ(g.base_time, w.base_time);
        EXPECT_EQ(g.moves_per_period, w.moves_per_period);
        EXPECT_EQ(g.move_time, w.move_time);
        EXPECT_EQ(g.depth, w.depth);
        EXPECT_EQ(g.infinite, w.infinite);
    }
}

// The limits a thinking gets after the driver's commands, by the time manager.
TEST_F(XboardCommands, ClockCommandsGiveTheLimits) {
    struct limits_case {
        std::vector<const char *> lines;
        uint32_t soft, hard;
    } cases[] = {
        {{"level 40 0:05 0", "time 500", "otim 500"}, 95, 380},
        {{"level 40 0:05 0"}, 95, 380},
        {{"level 0 1 0.1", "time 6000"}, 2066, 8264},
        {{"level 0 0:10 0.1", "time 1000"}, 400, 1600},
        {{"level 0 0:10 0.1", "time 5"}, 5, 5},
        {{"st 2", "time 100000"}, 1970, 1970},
        {{"sd 4"}, TIME_UNLIMITED, TIME_UNLIMITED},
        {{"sd 4", "time 100"}, 16, 64},
    };
    for (auto &c : cases) {
        std::string trace;
        for (const char *l : c.lines) trace += std::string(l) + " | ";
        SCOPED_TRACE(trace);
        capture([] { xboardstart(); });
        for (const char *l : c.lines) run(l);
        const time_limits l = timelimits(game_clock, 30);
        EXPECT_EQ(l.soft, c.soft);
        EXPECT_EQ(l.hard, c.hard);
    }
}

TEST_F(XboardCommands, HardAndEasySwitchPonderingForTheGame) {
    EXPECT_EQ(ponder_on, 0);
    EXPECT_EQ(run("hard"), "");
    EXPECT_EQ(ponder_on, 1);
    run("new");
    EXPECT_EQ(ponder_on, 1);
    EXPECT_EQ(run("easy"), "");
    EXPECT_EQ(ponder_on, 0);
    cfg::thinking_on_opponent_time = 1;
    capture([] { xboardstart(); });
    EXPECT_EQ(ponder_on, 1);
    cfg::thinking_on_opponent_time = 0;
}

TEST_F(XboardCommands, UndoAndRemoveRestoreThePositionExactly) {
    run("new");
    run("force");
    // Castling, a capture, en passant and a promotion are taken back as well as quiet moves.
    const char *moves[] = {"e2e4", "d7d5", "e4d5",  "c7c5", "d5c6", "g8f6",
                           "c6b7", "e7e6", "b7a8q", "f8e7", "g1f3", "e8g8"};
    std::vector<snapshot> before; // before[i]: the position before moves[i]
    for (const char *m : moves) {
        before.push_back(take_snapshot());
        ASSERT_EQ(run(m), "") << m;
    }
    for (int at = int(before.size()); at > 0;) {
        SCOPED_TRACE(at);
        EXPECT_EQ(run("undo"), "");
        --at;
        EXPECT_EQ(differences(take_snapshot(), before[size_t(at)]), "");
        EXPECT_EQ(pos.hash_key, fullkey(pos));
        if (at < 2) continue;
        EXPECT_EQ(run("remove"), "");
        at -= 2;
        EXPECT_EQ(differences(take_snapshot(), before[size_t(at)]), "");
        EXPECT_EQ(pos.hash_key, fullkey(pos));
        // Played again, the moves give the same positions.
        ASSERT_EQ(run(moves[at]), "");
        ASSERT_EQ(run(moves[at + 1]), "");
        if (size_t(at + 2) < before.size()) {
            EXPECT_EQ(differences(take_snapshot(), before[size_t(at + 2)]), "");
        }
        run("remove");
    }
    EXPECT_EQ(pos.hply, 0);
    const snapshot start = take_snapshot();
    EXPECT_EQ(run("undo"), "");
    EXPECT_EQ(run("remove"), "");
    EXPECT_EQ(differences(take_snapshot(), start), "");
    EXPECT_TRUE(positionconsistent(pos));
}

TEST_F(XboardCommands, TakebackNeedsThePliesAndTheirSides) {
    run("new");
    run("force");
    run("e2e4");
    const snapshot one = take_snapshot();
    // One ply cannot be removed two at a time.
    EXPECT_EQ(run("remove"), "");
    EXPECT_EQ(differences(take_snapshot(), one), "");
    // After "white" hands the move back, the ply played is not the opponent's to take back.
    run("white");
    const snapshot handed = take_snapshot();
    EXPECT_EQ(run("undo"), "");
    EXPECT_EQ(differences(take_snapshot(), handed), "");
    run("black");
    EXPECT_EQ(run("undo"), "");
    EXPECT_EQ(pos.hply, 0);
    EXPECT_EQ(pos.hash_key, fullkey(pos));
}

TEST_F(XboardCommands, TakebackForgetsThePrediction) {
    run("new");
    run("force");
    run("e2e4");
    ponder_move = 77;
    resume = 1;
    run("undo");
    EXPECT_EQ(ponder_move, 0u);
    EXPECT_EQ(resume, 0);
}

TEST_F(XboardCommands, DepthLimitLastsUntilNewOrSetboard) {
    EXPECT_EQ(searcher.max_depth, MAX_PLY);
    run("sd 3");
    EXPECT_EQ(searcher.max_depth, 3);
    run("sd");
    run("sd deep");
    EXPECT_EQ(searcher.max_depth, 3);
    run("force");
    run("e2e4");
    EXPECT_EQ(searcher.max_depth, 3);
    run("new");
    EXPECT_EQ(searcher.max_depth, MAX_PLY);
    run("sd 5");
    run("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(searcher.max_depth, MAX_PLY);
}

TEST_F(XboardCommands, NewAndSetboardKeepPostAndClock) {
    run("nopost");
    run("level 40 5 0");
    run("new");
    run("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(post_mode, 0);
    EXPECT_EQ(time_budget, 7317);
    EXPECT_EQ(searcher.time_mode, 0);
}

TEST_F(XboardCommands, SidesFollowTheCommands) {
    EXPECT_EQ(engine_side, FORCE_MODE);
    run("new");
    EXPECT_EQ(engine_side, BLACK);
    EXPECT_EQ(pos.side, WHITE);
    run("force");
    EXPECT_EQ(engine_side, FORCE_MODE);
    run("go");
    EXPECT_EQ(engine_side, WHITE);
    run("setboard 4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(engine_side, FORCE_MODE);
    EXPECT_EQ(pos.side, BLACK);
}

TEST_F(XboardCommands, WhiteAndBlackKeepTheKeyWhole) {
    run("new");
    run("e2e4");
    const uint64_t after_e4 = pos.hash_key;
    ASSERT_EQ(pos.side, BLACK);
    run("black"); // already Black to move: nothing changes but the engine's colour
    EXPECT_EQ(pos.hash_key, after_e4);
    EXPECT_EQ(engine_side, WHITE);
    run("white");
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_EQ(pos.xside, BLACK);
    EXPECT_EQ(engine_side, BLACK);
    EXPECT_EQ(pos.hash_key, fullkey(pos));
    EXPECT_NE(pos.hash_key, after_e4);
    EXPECT_EQ(pos.ep, 0); // e3 was Black's to take, not White's
    run("black");
    EXPECT_EQ(pos.side, BLACK);
    EXPECT_EQ(pos.xside, WHITE);
    EXPECT_EQ(pos.hash_key, after_e4 ^ zobrist_ep_sq[E1 - 32] /* e3 */ ^ zobrist_ep_sq[0]);
    EXPECT_EQ(pos.hash_key, fullkey(pos));
}

TEST_F(XboardCommands, PositionResetClearsCountersAndLine) {
    run("force");
    run("e2e4");
    run("e7e5");
    searcher.nodes = 12345;
    searcher.last_pv[0] = searcher.last_pv[5] = 77;
    pos.fifty = 9;
    run("new");
    EXPECT_EQ(pos.hply, 0);
    EXPECT_EQ(pos.ply, 0);
    EXPECT_EQ(pos.fifty, 0);
    EXPECT_EQ(searcher.nodes, 0u);
    EXPECT_EQ(pos.first_move[0], 0);
    EXPECT_EQ(searcher.last_pv[0], 0u);
    EXPECT_EQ(searcher.last_pv[5], 0u);
    EXPECT_EQ(pos.hash_key, fullkey(pos));
}

// "exit" and "." belong to the analysis: outside it they are read as moves, which they are not.
TEST_F(XboardCommands, ExitAndDotAreCommandsOnlyWhileAnalysing) {
    EXPECT_EQ(run("exit"), "Error (unknown command): exit\n");
    EXPECT_EQ(run("."), "Error (unknown command): .\n");
    EXPECT_EQ(run("analyze"), "");
    EXPECT_EQ(analyzing, 1);
    EXPECT_EQ(engine_side, FORCE_MODE);
    EXPECT_EQ(run("."), "");
    EXPECT_EQ(analyzing, 1);
    EXPECT_EQ(run("exit"), "");
    EXPECT_EQ(analyzing, 0);
    EXPECT_EQ(run("exit"), "Error (unknown command): exit\n");
}

TEST_F(XboardCommands, QuitEndsAndOtherLinesGoOn) {
    EXPECT_EQ(xboardcommand("quit"), 0);
    EXPECT_EQ(xboardcommand("  quit now"), 0);
    EXPECT_EQ(capture([] { EXPECT_EQ(xboardcommand("quitting"), 1); }),
              "Error (unknown command): quitting\n");
}

TEST_F(XboardCommands, GameLengthIsBounded) {
    run("new");
    run("force");
    const char *shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < MAX_GAME_PLY; ++i) run(shuffle[i % 4]);
    ASSERT_EQ(pos.hply, MAX_GAME_PLY);
    const uint64_t key = pos.hash_key;
    EXPECT_EQ(run("g1f3"), "Illegal move (game too long): g1f3\n1/2-1/2 {Game too long}\n");
    EXPECT_EQ(pos.hply, MAX_GAME_PLY);
    EXPECT_EQ(pos.hash_key, key);
    run("go");
    EXPECT_EQ(capture([] { enginemove(); }), "1/2-1/2 {Game too long}\n");
    EXPECT_EQ(engine_side, FORCE_MODE);
    EXPECT_EQ(pos.hply, MAX_GAME_PLY);
    run("new");
    EXPECT_EQ(run("e2e4"), "");
    EXPECT_EQ(pos.hply, 1);
}

// A scripted session up to the bound: the engine, asked to move, claims the draw instead of
// leaving the GUI waiting; a move sent at the bound gets the same claim.
TEST(XboardSession, ClaimsTheDrawAtTheGameLengthBound) {
    const char *shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string input = "new\nforce\n";
    for (int i = 0; i < MAX_GAME_PLY; ++i) input += std::string(shuffle[i % 4]) + "\n";
    const std::string moved = session(input + "ping 1\ngo\nping 2\ng1f3\nping 3\nquit\n");
    const size_t at_bound = moved.find("pong 1\n");
    ASSERT_NE(at_bound, std::string::npos) << moved.substr(moved.size() - 200);
    EXPECT_EQ(moved.substr(at_bound), "pong 1\n1/2-1/2 {Game too long}\npong 2\n"
                                      "Illegal move (game too long): g1f3\n"
                                      "1/2-1/2 {Game too long}\npong 3\n");
}

TEST(XboardPonderStep, PlaysThePredictionAndTakesItBack) {
    std::string ini = options_with("thinking_on_opponent_time", "1");
    engine_setup(ini.c_str());
    // An input that stays silent, so that only the depth limit ends the ponder search.
    int quiet[2];
    ASSERT_EQ(pipe(quiet), 0);
    int saved_stdin = dup(0);
    dup2(quiet[0], 0);
    std::string out = capture([] {
        xboardstart();
        for (const char *l : {"new", "nopost", "sd 2", "st 100", "e2e4"}) xboardcommand(l);
        enginemove();
    });
    const int after_reply = pos.hply;
    const uint64_t key = pos.hash_key;
    EXPECT_EQ(engine_side, PONDER_DUE);
    EXPECT_EQ(saved_engine_side, BLACK);
    EXPECT_NE(ponder_move, 0u) << out;
    EXPECT_EQ(ponder_move, searcher.last_pv[1]);
    out += capture([] { ponderstep(); });
    dup2(saved_stdin, 0);
    close(saved_stdin);
    close(quiet[0]);
    close(quiet[1]);
    EXPECT_EQ(engine_side, BLACK);
    EXPECT_EQ(searcher.pondering, 0);
    EXPECT_EQ(pos.ply, 0);
    EXPECT_EQ(pos.hply, after_reply);
    EXPECT_EQ(pos.hash_key, key);
    EXPECT_EQ(pos.hash_key, fullkey(pos));
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_TRUE(positionconsistent(pos));
    // The ponder search went to the depth limit on the predicted reply.
    EXPECT_EQ(searcher.last_depth, 2);
    EXPECT_EQ(lines_of(out).size(), 2u) << out; // the empty line and the move
}

// ---- pondering --------------------------------------------------------------------------------

const std::string PONDER_OPTIONS = options_with("thinking_on_opponent_time", "1");

// The moves of a thinking line's principal variation.
std::vector<std::string> pvof(const std::string &line) {
    std::vector<std::string> pv;
    for (auto &w : words_of(line))
        if (ismovetext(w)) pv.push_back(w);
    return pv;
}

struct ponder_engine {
    engine_proc e;
    std::string dir;
    std::string log;
    ponder_engine() {
        dir = newdir(PONDER_OPTIONS);
        EXPECT_TRUE(engine_start(e, "orvan", ORVAN_BIN, {}, dir));
        engine_send(e, "xboard");
        engine_send(e, "new");
        engine_send(e, "sd 3");
        engine_send(e, "st 60");
    }
    ~ponder_engine() {
        EXPECT_EQ(engine_stop(e), 0);
        removedir(dir);
    }
    // Thinking lines up to and including the move line; the move line comes back in *move.
    std::vector<std::string> thinking(std::string *move) {
        std::vector<std::string> lines;
        std::string l;
        while (engine_readline(e, l, 60000)) {
            log += l + "\n";
            if (l.compare(0, 5, "move ") == 0) {
                *move = l.substr(5);
                return lines;
            }
            if (thinkingdepth(l) > 0) lines.push_back(l);
        }
        ADD_FAILURE() << "no move line; output so far:\n" << log;
        return lines;
    }
    // The ponder search's lines, read until it reports the depth limit.
    std::vector<std::string> ponder(int depth) {
        std::vector<std::string> lines;
        std::string l;
        while (engine_readline(e, l, 60000)) {
            log += l + "\n";
            if (thinkingdepth(l) > 0) lines.push_back(l);
            if (thinkingdepth(l) == depth) return lines;
        }
        ADD_FAILURE() << "the ponder search did not reach depth " << depth << ":\n" << log;
        return lines;
    }
};

TEST(XboardPonder, PredictedReplyResumesBelowThePonderDepth) {
    ponder_engine p;
    engine_send(p.e, "e2e4");
    std::string reply;
    std::vector<std::string> first = p.thinking(&reply);
    ASSERT_EQ(first.size(), 3u) << p.log;
    EXPECT_EQ(thinkingdepth(first[0]), 1);
    std::vector<std::string> line = pvof(first.back());
    ASSERT_GE(line.size(), 2u) << "no predicted reply: " << first.back();
    ASSERT_EQ(line[0], reply);
    // The ponder search runs on the predicted reply to the depth limit.
    std::vector<std::string> pondered = p.ponder(3);
    ASSERT_EQ(pondered.size(), 3u) << p.log;
    EXPECT_EQ(thinkingdepth(pondered[0]), 1);
    engine_send(p.e, line[1]);
    std::string second;
    std::vector<std::string> resumed = p.thinking(&second);
    ASSERT_FALSE(resumed.empty()) << p.log;
    EXPECT_EQ(thinkingdepth(resumed[0]), 2) << p.log;
    EXPECT_EQ(thinkingdepth(resumed.back()), 3) << p.log;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", reply, line[1], second})) << p.log;
}

TEST(XboardPonder, OtherReplyStartsAfresh) {
    ponder_engine p;
    engine_send(p.e, "e2e4");
    std::string reply;
    std::vector<std::string> first = p.thinking(&reply);
    ASSERT_FALSE(first.empty()) << p.log;
    std::vector<std::string> line = pvof(first.back());
    ASSERT_GE(line.size(), 2u) << p.log;
    p.ponder(3);
    // Any legal White move other than the predicted one.
    ASSERT_TRUE(playable(START_FEN, {"e2e4", reply}));
    pos.ply = 0;
    genmoves(pos);
    checkcondition(pos);
    std::string other;
    for (int i = pos.first_move[0]; i < pos.first_move[1] && other.empty(); ++i) {
        move m = pos.move_stack[i].m;
        std::string text = movetext(m);
        if (text == line[1] || !makemove(pos, m)) continue;
        unmakemove(pos);
        other = text;
    }
    engine_send(p.e, other);
    std::string second;
    std::vector<std::string> fresh = p.thinking(&second);
    ASSERT_EQ(fresh.size(), 3u) << p.log;
    EXPECT_EQ(thinkingdepth(fresh[0]), 1) << p.log;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", reply, other, second})) << p.log;
}

TEST(XboardPonder, ResumptionServesOneThinking) {
    ponder_engine p;
    engine_send(p.e, "e2e4");
    std::string reply;
    std::vector<std::string> first = p.thinking(&reply);
    ASSERT_FALSE(first.empty()) << p.log;
    std::vector<std::string> line = pvof(first.back());
    ASSERT_GE(line.size(), 2u) << p.log;
    p.ponder(3);
    engine_send(p.e, line[1]);
    std::string second;
    std::vector<std::string> resumed = p.thinking(&second);
    ASSERT_FALSE(resumed.empty()) << p.log;
    EXPECT_EQ(thinkingdepth(resumed[0]), 2) << p.log;
    p.ponder(3);
    // The engine is told to move for the other side in the position on the board, which no
    // ponder search has looked at.
    engine_send(p.e, "force");
    engine_send(p.e, "go");
    std::string third;
    std::vector<std::string> fresh = p.thinking(&third);
    ASSERT_EQ(fresh.size(), 3u) << p.log;
    EXPECT_EQ(thinkingdepth(fresh[0]), 1) << p.log;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", reply, line[1], second, third})) << p.log;
}

TEST(XboardPonder, ResumptionDoesNotOutliveTheGame) {
    ponder_engine p;
    engine_send(p.e, "e2e4");
    std::string reply;
    std::vector<std::string> first = p.thinking(&reply);
    ASSERT_FALSE(first.empty()) << p.log;
    std::vector<std::string> line = pvof(first.back());
    ASSERT_GE(line.size(), 2u) << p.log;
    p.ponder(3);
    // The predicted reply arrives in force mode: the link to the ponder search stays set,
    // but a new game must start its thinking afresh.
    engine_send(p.e, "force");
    engine_send(p.e, line[1]);
    engine_send(p.e, "new");
    engine_send(p.e, "sd 3");
    engine_send(p.e, "go");
    std::string second;
    std::vector<std::string> fresh = p.thinking(&second);
    ASSERT_EQ(fresh.size(), 3u) << p.log;
    EXPECT_EQ(thinkingdepth(fresh[0]), 1) << p.log;
    EXPECT_TRUE(playable(START_FEN, {second})) << p.log;
}

TEST(XboardPonder, ReplyBeforeTheFirstPonderIterationStillGetsAMove) {
    // Learn the engine's reply and its prediction, then send both answers at once: the ponder
    // search sees input waiting at its first node and stops before finishing depth 1.
    std::string learned = session("new\nsd 3\nst 60\ne2e4\n", PONDER_OPTIONS);
    std::vector<std::string> l = lines_of(learned);
    std::string last_thinking;
    for (auto &x : l)
        if (thinkingdepth(x) == 3) {
            last_thinking = x;
            break;
        }
    std::vector<std::string> line = pvof(last_thinking);
    ASSERT_GE(line.size(), 2u) << learned;
    std::string out = session("new\nsd 3\nst 60\ne2e4\n" + line[1] + "\n", PONDER_OPTIONS);
    std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 2u) << out;
    EXPECT_EQ(moves[0], line[0]);
    EXPECT_TRUE(playable(START_FEN, {"e2e4", moves[0], line[1], moves[1]})) << out;
    // No ponder iteration completed, so the only depth-1 lines are the two real thinkings'.
    int depth_one = 0;
    for (auto &x : lines_of(out)) depth_one += thinkingdepth(x) == 1;
    EXPECT_EQ(depth_one, 2) << out;
}

TEST(XboardSession, DepthAloneSearchesToItsDepth) {
    // No clock at all: the depth limit alone ends the thinking, with or without the manager.
    for (const char *on : {"0", "1"}) {
        SCOPED_TRACE(on);
        std::string ini = options_adding(TEST_OPTIONS, "Search", std::string("time_manager=") + on);
        std::string out = session("new\nsd 4\ne2e4\n", ini);
        std::vector<std::string> l = lines_of(out);
        ASSERT_EQ(l.size(), 6u) << out;
        for (int d = 1; d <= 4; ++d) EXPECT_EQ(thinkingdepth(l[size_t(d)]), d) << out;
        EXPECT_TRUE(ismoveline(l[5])) << out;
    }
}

TEST(XboardSession, MemoryResizesTheTableWithTheStartUpLines) {
    const std::string verbose = options_with("verbose", "1");
    // 16 MiB less the 65536 cache entries of 12 bytes leave 15 million bytes for the table.
    EXPECT_EQ(session("memory 16\n", verbose),
              "\nRequested 15000000 bytes; allocated 208333 items of 72 bytes (14999976 bytes)\n");
    // A pawn cache of 16384 entries of 88 bytes takes another 1.4 million bytes.
    EXPECT_EQ(session("memory 16\n", options_adding(verbose, "General", "pawn_cache_size=16384")),
              "\nRequested 14000000 bytes; allocated 194444 items of 72 bytes (13999968 bytes)\n");
    EXPECT_EQ(session("memory 0\nmemory 5000\nmemory x\nmemory -1\n", verbose),
              "\nTransposition table size must be 1 to 4294; running without the table.\n"
              "Transposition table size must be 1 to 4294; running without the table.\n");
    // Without a table, and with one again, the engine plays on.
    std::string out = session("memory 0\nnew\nnopost\nsd 3\nst 100\ne2e4\nmemory 1\nd2d4\n");
    std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 2u) << out;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", moves[0], "d2d4", moves[1]})) << out;
}

TEST(XboardSession, AnEndedGameCanBeTakenBack) {
    // Fool's mate, taken back: the engine, now Black, finds it again.
    EXPECT_EQ(session("new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nundo\nnopost\nsd 2\nst 100\ngo\n"),
              "\n0-1 {Black mates}\nmove d8h4\n0-1 {Black mates}\n");
    // Taken back two plies the game goes on from White's move.
    std::string out = session("new\nnopost\nsd 2\nst 100\nforce\nf2f3\ne7e5\ng2g4\nd8h4\n"
                              "remove\nwhite\ngo\n");
    std::vector<std::string> moves = move_lines(out);
    ASSERT_EQ(moves.size(), 1u) << out;
    EXPECT_TRUE(playable(START_FEN, {"f2f3", "e7e5", moves[0]})) << out;
}

TEST(XboardSession, UsermoveNamesAMove) {
    // The move follows the word; without one the word is named as any unknown command's is, and
    // a move the side to move has not is refused as any illegal move is.
    EXPECT_EQ(session("new\nforce\nusermove e2e4\nusermove\nusermove e2e4\ne7e5\n"),
              "\nError (unknown command): usermove\nIllegal move: e2e4\n");
}

// ---- Fischer random
// ------------------------------------------------------------------------------

// White's one legal move is to castle short with the king staying on g1, and Black's the same
// on g8: guarded squares, boxed-in rook and pawn.
const char WHITE_ONLY_CASTLES[] = "k7/8/8/8/7b/4n2p/7P/6KR w K - 0 1";
const char BLACK_ONLY_CASTLES[] = "6kr/7p/4N2P/7B/8/8/8/K7 b k - 0 1";

// After "variant fischerandom" the records are read as Chess960's and the engine names its
// castle O-O or O-O-O, as xboard sends them in that variant; "new" is standard chess again,
// where the same record gives no right and so no move.
TEST(XboardFischer, TheEngineCastlesAsOO) {
    const std::string game = std::string("setboard ") + WHITE_ONLY_CASTLES + "\nnopost\nsd 3\ngo\n";
    EXPECT_EQ(session("new\nvariant fischerandom\n" + game), "\nmove O-O\n");
    EXPECT_EQ(session("new\nvariant fischerandom\nnew\n" + game), "\n");
}

// The opponent's castle comes as O-O or O-O-O, or as the king taking its rook; the engine then
// answers for White. Outside the variant O-O is no move at all.
TEST(XboardFischer, TheOpponentsCastleIsOOOrTheKingTakingItsRook) {
    const std::string start = std::string("new\nvariant fischerandom\nsetboard ") +
                              BLACK_ONLY_CASTLES + "\nnopost\nsd 2\n";
    for (const char *castle : {"O-O", "g8h8"}) {
        SCOPED_TRACE(castle);
        const std::string out = session(start + castle + "\ngo\n");
        const std::vector<std::string> moves = move_lines(out);
        ASSERT_EQ(moves.size(), 1u) << out;
        EXPECT_EQ(out.find("Illegal"), std::string::npos) << out;
        // The reply is White's: one of its pieces stands on the square the move leaves.
        EXPECT_NE(std::string("a1 e6 h5").find(moves[0].substr(0, 2)), std::string::npos) << out;
    }
    EXPECT_EQ(session(start + "O-O-O\n"), "\nIllegal move: O-O-O\n");
    EXPECT_EQ(session(std::string("new\nsetboard ") + BLACK_ONLY_CASTLES + "\nO-O\n"),
              "\nError (unknown command): O-O\n");
}

TEST(XboardFischer, AVariantNotOfferedIsRefused) {
    EXPECT_EQ(session("new\nvariant crazyhouse\n"),
              "\nError (unsupported variant): variant crazyhouse\n");
}

// An engine under a GUI's eyes: lines sent one at a time, answers awaited.
struct live_engine {
    engine_proc e;
    std::string dir;
    std::string log;
    explicit live_engine(const std::string &ini) {
        dir = newdir(ini);
        EXPECT_TRUE(engine_start(e, "orvan", ORVAN_BIN, {}, dir));
        engine_send(e, "xboard");
    }
    ~live_engine() {
        EXPECT_EQ(engine_stop(e), 0);
        removedir(dir);
    }
    void send(const std::string &line) {
        log += "> " + line + "\n";
        engine_send(e, line);
    }
    // Lines up to one that starts with prefix, which comes back; "" after timeout_ms.
    std::string until(const std::string &prefix, int timeout_ms = 30000,
                      std::vector<std::string> *seen = nullptr) {
        std::string l;
        const long long end = monotonic_ms() + timeout_ms;
        while (engine_readline(e, l, int(std::max(end - monotonic_ms(), 1LL)))) {
            log += l + "\n";
            if (l.compare(0, prefix.size(), prefix) == 0) return l;
            if (seen) seen->push_back(l);
            if (monotonic_ms() >= end) break;
        }
        ADD_FAILURE() << "no line starting with \"" << prefix << "\":\n" << log;
        return "";
    }
    // The first thinking line of the given depth; the lines before it go to *seen.
    std::string depth(int d, std::vector<std::string> *seen = nullptr) {
        std::string l;
        while (engine_readline(e, l, 30000)) {
            log += l + "\n";
            if (thinkingdepth(l) == d) return l;
            if (seen) seen->push_back(l);
        }
        ADD_FAILURE() << "no thinking line of depth " << d << ":\n" << log;
        return "";
    }
};

const std::string MANAGED_PONDER_OPTIONS = options_adding(
    options_adding(PONDER_OPTIONS, "Search", "time_manager=1"), "General", "move_overhead=30");

TEST(XboardLive, MoveNowPlaysAtOnce) {
    live_engine p(TEST_OPTIONS);
    // 1000 seconds a move: only "?" brings the move.
    p.send("new");
    p.send("st 1000");
    p.send("e2e4");
    p.depth(3);
    p.send("ping 1");
    p.send("?");
    std::string move = p.until("move ", 20000);
    ASSERT_TRUE(ismoveline(move)) << p.log;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", move.substr(5)})) << p.log;
    // The ping that came during the thinking is answered after the move.
    EXPECT_EQ(p.until("pong"), "pong 1");
}

TEST(XboardLive, ForceDuringAThinkingTakesTheMoveAway) {
    live_engine p(TEST_OPTIONS);
    p.send("new");
    p.send("st 1000");
    p.send("e2e4");
    p.depth(3);
    p.send("force");
    p.send("ping 2");
    std::vector<std::string> seen;
    EXPECT_EQ(p.until("pong", 20000, &seen), "pong 2");
    for (auto &l : seen) EXPECT_FALSE(ismoveline(l)) << p.log;
    // The engine is in force mode on the position after e2e4.
    p.send("e7e5");
    p.send("nopost");
    p.send("st 1");
    p.send("go");
    std::string move = p.until("move ");
    EXPECT_TRUE(playable(START_FEN, {"e2e4", "e7e5", move.substr(5)})) << p.log;
}

TEST(XboardLive, PingWhilePonderingIsAnsweredAtOnceAndTakebackEndsThePonder) {
    live_engine p(MANAGED_PONDER_OPTIONS);
    p.send("new");
    p.send("st 1");
    p.send("e2e4");
    std::string reply = p.until("move ");
    ASSERT_TRUE(ismoveline(reply)) << p.log;
    // Pondering has no limit here: it runs on until a line other than ping arrives.
    p.depth(3);
    p.send("ping 3");
    std::vector<std::string> seen;
    EXPECT_EQ(p.until("pong", 20000, &seen), "pong 3");
    for (auto &l : seen) EXPECT_FALSE(ismoveline(l)) << p.log;
    p.send("remove");
    p.send("ping 4");
    EXPECT_EQ(p.until("pong", 20000), "pong 4");
    // The game is back at its start, the engine Black.
    p.send("d2d4");
    std::string second = p.until("move ");
    EXPECT_TRUE(playable(START_FEN, {"d2d4", second.substr(5)})) << p.log;
}

TEST(XboardLive, AnalysisFollowsTheBoardAndNeverMoves) {
    live_engine p(TEST_OPTIONS);
    p.send("new");
    p.send("analyze");
    std::vector<std::string> seen;
    p.depth(4, &seen);
    int shallower = 0;
    for (auto &l : seen) shallower += thinkingdepth(l) > 0;
    EXPECT_EQ(shallower, 3) << p.log;
    // "." and "ping" are answered without a new start; "?" is ignored.
    p.send(".");
    p.send("?");
    p.send("ping 5");
    EXPECT_EQ(p.until("pong", 20000), "pong 5");
    // A move (with or without usermove) starts the analysis again, for Black now.
    p.send("usermove e2e4");
    std::string first = p.depth(1);
    std::vector<std::string> line = pvof(p.depth(3));
    ASSERT_FALSE(line.empty()) << p.log;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", line[0]})) << p.log;
    p.send("e7e5");
    line = pvof(p.depth(3));
    ASSERT_FALSE(line.empty()) << p.log;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", "e7e5", line[0]})) << p.log;
    p.send("undo");
    line = pvof(p.depth(3));
    ASSERT_FALSE(line.empty()) << p.log;
    EXPECT_TRUE(playable(START_FEN, {"e2e4", line[0]})) << p.log;
    p.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    line = pvof(p.depth(2));
    ASSERT_FALSE(line.empty()) << p.log;
    EXPECT_EQ(line[0], "a1a8") << p.log;
    p.send("new");
    p.depth(2);
    p.send("exit");
    p.send("ping 6");
    seen.clear();
    EXPECT_EQ(p.until("pong", 20000, &seen), "pong 6");
    // Normal play again: the engine is Black after "new".
    p.send("nopost");
    p.send("st 1");
    p.send("d2d4");
    std::string move = p.until("move ");
    EXPECT_TRUE(playable(START_FEN, {"d2d4", move.substr(5)})) << p.log;
    EXPECT_EQ(count(p.log, "\nmove "), 1) << p.log;
}

// ---- the root moves and lines of an analysis --------------------------------------------------

// The lines of an analysis to depth that ranks `lines` moves, up to its last thinking line.
std::vector<std::string> analysis(live_engine &p, int depth, int lines) {
    std::vector<std::string> seen;
    std::string l;
    for (int last = 0; last < lines;) {
        if (!engine_readline(p.e, l, 30000)) {
            ADD_FAILURE() << last << " of " << lines << " lines of depth " << depth << ":\n"
                          << p.log;
            break;
        }
        p.log += l + "\n";
        seen.push_back(l);
        last += thinkingdepth(l) == depth;
    }
    return seen;
}

// Nothing more comes until the engine is asked again: the analysis has ended.
void settled(live_engine &p) {
    p.send("ping 1");
    std::vector<std::string> seen;
    EXPECT_EQ(p.until("pong", 30000, &seen), "pong 1");
    EXPECT_TRUE(seen.empty()) << p.log;
}

// The first moves of a depth-2 analysis ranking `lines` moves, once it has ended.
std::vector<std::string> analysed(live_engine &p, int lines) {
    std::vector<std::string> first;
    for (const std::string &l : analysis(p, 2, lines))
        if (thinkingdepth(l) == 2 && !pvof(l).empty()) first.push_back(pvof(l)[0]);
    settled(p);
    std::sort(first.begin(), first.end());
    return first;
}

// The legal moves of fen after the moves played, less the excluded ones, sorted.
std::vector<std::string> movesleft(const std::vector<std::string> &played,
                                   const std::vector<std::string> &excluded) {
    engine_setup();
    setup_position(START_FEN);
    for (const std::string &m : played) {
        pos.ply = 0;
        checkcondition(pos);
        EXPECT_TRUE(makemove(pos, parsemove(pos, m.c_str()))) << m;
    }
    pos.ply = 0;
    std::vector<std::string> left;
    for (const move m : legalmoves())
        if (std::find(excluded.begin(), excluded.end(), movetext(m)) == excluded.end())
            left.push_back(movetext(m));
    std::sort(left.begin(), left.end());
    return left;
}

// "exclude" and "include" change the moves the analysis searches, and it starts again with them;
// "exclude all" leaves nothing to search until a move comes back; a new position brings every
// move back.
TEST(XboardLive, ExcludedMovesLeaveTheAnalysisUntilIncludedOrTheBoardChanges) {
    live_engine p(TEST_OPTIONS);
    p.send("new");
    p.send("sd 2");
    p.send("option MultiPV=256");
    p.send("analyze");
    EXPECT_EQ(analysed(p, 20), movesleft({}, {}));
    p.send("exclude e2e4");
    EXPECT_EQ(analysed(p, 19), movesleft({}, {"e2e4"}));
    p.send("exclude d2d4");
    EXPECT_EQ(analysed(p, 18), movesleft({}, {"e2e4", "d2d4"}));
    p.send("include e2e4");
    EXPECT_EQ(analysed(p, 19), movesleft({}, {"d2d4"}));
    p.send("exclude e2e5");
    EXPECT_EQ(p.until("Error"), "Error (illegal move): exclude e2e5");
    EXPECT_EQ(analysed(p, 19), movesleft({}, {"d2d4"}));
    p.send("exclude all");
    settled(p);
    p.send("include g1f3");
    EXPECT_EQ(analysed(p, 1), std::vector<std::string>{"g1f3"});
    p.send("include all");
    EXPECT_EQ(analysed(p, 20), movesleft({}, {}));
    // A move excluded before two plies are played, or taken back, is back with them.
    p.send("exclude g1f3");
    EXPECT_EQ(analysed(p, 19), movesleft({}, {"g1f3"}));
    p.send("e2e4");
    EXPECT_EQ(analysed(p, 20), movesleft({"e2e4"}, {}));
    p.send("e7e5");
    const std::vector<std::string> open_game = movesleft({"e2e4", "e7e5"}, {});
    EXPECT_EQ(analysed(p, int(open_game.size())), open_game);
    p.send("exclude g1f3");
    EXPECT_EQ(analysed(p, int(open_game.size()) - 1), movesleft({"e2e4", "e7e5"}, {"g1f3"}));
    p.send("remove");
    EXPECT_EQ(analysed(p, 20), movesleft({}, {}));
}

// Depth, score, nodes and line of each thinking line (xboard) or info line (UCI).
std::vector<std::string> searched(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &l : lines) {
        const std::vector<std::string> w = words_of(l);
        std::string s;
        if (thinkingdepth(l) >= 0) {
            s = w[0] + " " + w[1] + " " + w[3];
        } else if (w.size() > 2 && w[0] == "info" && w[1] == "depth" && l.find(" cp ") != l.npos) {
            const auto at = [&](const char *word) {
                return std::find(w.begin(), w.end(), word) - w.begin() + 1;
            };
            s = w[2] + " " + w[size_t(at("cp"))] + " " + w[size_t(at("nodes"))];
        } else {
            continue;
        }
        for (const std::string &m : pvof(l)) s += " " + m;
        out.push_back(s);
    }
    return out;
}

// The analysis of the moves left after exclusions is the search UCI's searchmoves gives them,
// node for node, and MultiPV shows the lines UCI ranks, one thinking line each in rank order.
TEST(XboardLive, AnalysisSearchesAsUciDoesWithSearchmovesAndMultiPv) {
    std::string left;
    for (const std::string &m : movesleft({}, {"e2e4", "d2d4"})) left += " " + m;
    for (const int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        live_engine p(TEST_OPTIONS);
        p.send("new");
        p.send("sd 4");
        p.send("option MultiPV=" + std::to_string(lines));
        p.send("exclude e2e4");
        p.send("exclude d2d4");
        p.send("analyze");
        const std::vector<std::string> analysed = searched(analysis(p, 4, lines));
        settled(p);
        const std::string dir = newdir(TEST_OPTIONS);
        const run_result uci =
            run_binary(ORVAN_BIN, {}, dir,
                       "uci\nsetoption name MultiPV value " + std::to_string(lines) +
                           "\nposition startpos\ngo depth 4 searchmoves" + left + "\n");
        removedir(dir);
        EXPECT_EQ(analysed.size(), size_t(4 * lines)) << p.log;
        EXPECT_EQ(analysed, searched(lines_of(uci.out))) << p.log << uci.out;
    }
}

// MultiPV and the exclusions belong to the analysis: the engine's own move is searched as
// without them.
TEST(XboardSession, PlayIgnoresMultiPvAndTheExclusions) {
    const std::string plain = session("new\nforce\nsd 4\npost\ngo\n");
    const std::vector<std::string> played = move_lines(plain);
    ASSERT_EQ(played.size(), 1u) << plain;
    EXPECT_EQ(withouttime(session("option MultiPV=3\nnew\nforce\nexclude " + played[0] +
                                  "\nsd 4\npost\ngo\n")),
              withouttime(plain));
}

} // namespace
