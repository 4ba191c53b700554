// The testing mode, run from the console menu of the built engine.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "position/position.h"
#include "support/relay.h"
#include "support/support.h"
#include "support/text.h"

namespace {

const std::string BANNER = "============\nTESTING MODE\n============\n";
const std::string OPTIONS = "\nType quit to return to main menu\n"
                            "options: bench, check, eval, order, perf, perft, quit\n\n"
                            "Orvan> ";
const std::string MENU = "\nType test to enter in testing mode\nType quit to exit\nOrvan> ";
const std::string BYE = "\nBye!!\n";
const std::string NOT_AN_OPTION = "That is not one of the listed options.\n";
const std::string DEPTH = "depth(0=quit)?:";
const std::string REFUSED = "Perft depth must be a whole number from 1 to 128 (0 returns).\n";

const std::string FILES = "\n   a b c d e f g h\n\n";
const std::string START_BOARD = "\n8  r n b q k b n r"
                                "\n7  p p p p p p p p"
                                "\n6  . . . . . . . ."
                                "\n5  . . . . . . . ."
                                "\n4  . . . . . . . ."
                                "\n3  . . . . . . . ."
                                "\n2  P P P P P P P P"
                                "\n1  R N B Q K B N R\n" +
                                FILES;
const std::string START_BITBOARDS = "\n8  b b b b b b b b"
                                    "\n7  b b b b b b b b"
                                    "\n6  0 0 0 0 0 0 0 0"
                                    "\n5  0 0 0 0 0 0 0 0"
                                    "\n4  0 0 0 0 0 0 0 0"
                                    "\n3  0 0 0 0 0 0 0 0"
                                    "\n2  w w w w w w w w"
                                    "\n1  w w w w w w w w\n" +
                                    FILES +
                                    "\n8  0 0 0 0 0 0 0 0"
                                    "\n7  b b b b b b b b"
                                    "\n6  0 0 0 0 0 0 0 0"
                                    "\n5  0 0 0 0 0 0 0 0"
                                    "\n4  0 0 0 0 0 0 0 0"
                                    "\n3  0 0 0 0 0 0 0 0"
                                    "\n2  w w w w w w w w"
                                    "\n1  0 0 0 0 0 0 0 0\n" +
                                    FILES;

bool sanitized() {
    return getenv("ORVAN_SANITIZED") != nullptr;
}

// The engine's output for "test" followed by input, from the testing mode's first line on.
// ini null uses the shipped option.ini.
std::string session(const std::string &input, const char *ini = TEST_OPTIONS, int timeout_s = 120) {
    std::string dir = make_tempdir();
    copy_shipped("zobrist.dat", dir);
    if (ini)
        write_file(dir + "/option.ini", ini);
    else
        copy_shipped("option.ini", dir);
    run_result r = run_binary(ORVAN_BIN, {}, dir, "test\n" + input, timeout_s);
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    EXPECT_EQ(r.status, 0);
    size_t prompt = r.out.find("Orvan> ");
    EXPECT_NE(prompt, std::string::npos) << r.out;
    return prompt == std::string::npos ? r.out : r.out.substr(prompt + 7);
}

// Timings differ from run to run; "in 0.123 sec." becomes "in T sec.".
std::string notimes(const std::string &out) {
    std::string text = out;
    for (size_t at = text.find("in "); at != std::string::npos; at = text.find("in ", at + 1)) {
        size_t end = text.find(" sec.", at + 3);
        if (end != std::string::npos && isfixed3(text.substr(at + 3, end - at - 3)))
            text.replace(at + 3, end - at - 3, "T");
    }
    return text;
}

// The rest of the first line that begins with label; "" when there is none.
std::string valueafter(const std::string &out, const std::string &label) {
    size_t at = out.find("\n" + label);
    if (at == std::string::npos) return "";
    at += 1 + label.size();
    return out.substr(at, out.find('\n', at) - at);
}

std::string withoption(const char *key, const char *value) {
    std::string ini = TEST_OPTIONS;
    std::string from = std::string(key) + "=";
    size_t at = ini.find(from);
    ini.replace(at, ini.find('\n', at) - at, from + value);
    return ini;
}

TEST(TestMode, BannerMenuAndQuit) {
    EXPECT_EQ(session("quit\nquit\n"), BANNER + OPTIONS + MENU + BYE);
}

TEST(TestMode, EndOfInputEndsTheProgram) {
    EXPECT_EQ(session(""), BANNER + OPTIONS + BYE);
    EXPECT_EQ(session("perft\n"), BANNER + OPTIONS + DEPTH + BYE);
}

TEST(TestMode, OnlyWholeWordsAreCommands) {
    std::string out = session("Perft\nper\nperfts\nQUIT\n" + std::string(300, 'x') + "\n" +
                              std::string(255, 'y') + "quit\nquit\nquit\n");
    std::string expected = BANNER + OPTIONS;
    for (int i = 0; i < 6; ++i) expected += NOT_AN_OPTION + OPTIONS;
    EXPECT_EQ(out, expected + MENU + BYE);
}

TEST(TestMode, PerftCountsAndReturns) {
    std::string out = session("perft\n1\n2\n0\nquit\nquit\n");
    EXPECT_EQ(notimes(out), BANNER + OPTIONS + DEPTH + START_BOARD + START_BITBOARDS +
                                "\nmoves 20 in T sec.\n" + DEPTH + START_BOARD + START_BITBOARDS +
                                "\nmoves 420 in T sec.\n" + DEPTH + OPTIONS + MENU + BYE);
}

TEST(TestMode, PerftRefusesDepthsItCannotWalk) {
    std::string out = session("perft\n-1\n129\n256\n-256\nthree\n2x\n99999999999\n3\n0\nquit\n");
    EXPECT_EQ(notimes(out), BANNER + OPTIONS + DEPTH + REFUSED + DEPTH + REFUSED + DEPTH + REFUSED +
                                DEPTH + REFUSED + DEPTH + REFUSED + DEPTH + REFUSED + DEPTH +
                                REFUSED + DEPTH + START_BOARD + START_BITBOARDS +
                                "\nmoves 9322 in T sec.\n" + DEPTH + OPTIONS + MENU + BYE);
}

TEST(TestMode, CheckReportsBothPositions) {
    const std::string first = "\n8  . k . r . . . ."
                              "\n7  p p . b . R . ."
                              "\n6  . . . q p . p p"
                              "\n5  . . . . . . . ."
                              "\n4  . . . B . . . ."
                              "\n3  . . . . Q . . ."
                              "\n2  P P P . . B . ."
                              "\n1  . . . K . . . .\n" +
                              FILES;
    std::string second = first;
    second.replace(second.find("3  . . . . Q"), 12, "3  . . . Q .");
    EXPECT_EQ(session("check\nquit\n"),
              BANNER + OPTIONS + first + "In this position white king is under x attack\n" +
                  "Orvan saies:\nking is not in check\ndo legality test in makemove\n" + second +
                  "In this position white king is not under x attack\n" +
                  "Orvan saies:\nking is not in check\nNo legality test in makemove\n" + OPTIONS +
                  MENU + BYE);
}

TEST(TestMode, EvalPrintsOneValueWhateverTheCache) {
    std::string values[2];
    const char *cache[2] = {"0", "1"};
    for (int i = 0; i < 2; ++i) {
        std::string out =
            session("eval\neval\nquit\n", withoption("use_evaluation_cache", cache[i]).c_str());
        values[i] = valueafter(out, "eval ");
        ASSERT_TRUE(iswhole(values[i], true)) << out;
        const std::string line = "\neval " + values[i] + "\n";
        EXPECT_EQ(count(out, "\neval "), 2) << out;
        EXPECT_EQ(count(out, line), 2) << out;
        // The board and the two bitboard diagrams come before the value.
        size_t start = BANNER.size() + OPTIONS.size();
        std::string before = out.substr(start, out.find(line) + 1 - start);
        EXPECT_EQ(count(before, FILES), 3) << before;
        EXPECT_EQ(before.compare(0, 20, "\n8  . . r q . r k .\n"), 0) << before;
    }
    EXPECT_EQ(values[0], values[1]);
}

TEST(TestMode, PerfPrintsFourFiniteFigures) {
    std::string out = session("perf\nquit\n");
    // "generated N moves in S sec." and "move generator speed: F mov/sec", then the same for
    // the captures.
    std::vector<std::string> figures;
    for (auto &l : lines_of(out)) {
        std::vector<std::string> w = words_of(l);
        if (w.size() == 6 && w[0] == "generated") {
            EXPECT_TRUE(iswhole(w[1]) && w[3] == "in" && isfixed3(w[4]) && w[5] == "sec.") << l;
            // Each of the 2000001 (4000001) calls lists the same moves (captures).
            EXPECT_EQ(std::stoll(w[1]) % (w[2] == "moves" ? 2000001 : 4000001), 0) << l;
            figures.push_back(l);
        } else if (w.size() == 5 && w[1] == "generator" && w[2] == "speed:") {
            EXPECT_TRUE(isfixed3(w[3]) && w[4] == "mov/sec") << l;
            figures.push_back(l);
        }
    }
    ASSERT_EQ(figures.size(), 4u) << out;
    EXPECT_EQ(figures[0].compare(0, 10, "generated "), 0);
    EXPECT_NE(figures[0].find(" moves in "), std::string::npos);
    EXPECT_EQ(figures[1].compare(0, 22, "move generator speed: "), 0);
    EXPECT_NE(figures[2].find(" captures in "), std::string::npos);
    EXPECT_EQ(figures[3].compare(0, 25, "capture generator speed: "), 0);
    for (auto &f : figures) printf("%s\n", f.c_str());
    EXPECT_EQ(count(out, FILES), 2);
}

// The searches of "bench" and "order" take a while; they run in the optimised build only.
TEST(TestModeSlow, BenchPrintsFiveTablesAndASpeed) {
    if (sanitized()) GTEST_SKIP() << "too slow under the sanitizers";
    std::string out = session("bench\nquit\n", nullptr, 600);
    EXPECT_EQ(count(out, "ply  score      time      nodes pv\n"), 5) << out;
    EXPECT_EQ(count(out, FILES), 5);
    std::string speed = valueafter(out, "Nodes per second: ");
    ASSERT_TRUE(iswhole(speed)) << out;
    EXPECT_EQ(count(out, "Nodes per second: "), 1);
    EXPECT_GT(std::stoll(speed), 0);
    printf("bench with the shipped option.ini: Nodes per second: %s\n", speed.c_str());
    RecordProperty("nodes_per_second", speed);
}

// The shipped file turns the time manager on; a fixed depth still searches every position to
// the ninth ply instead of stopping at the first.
TEST(TestModeSlow, OrderOnTheShippedOptionsSearchesEveryPositionToDepthNine) {
    if (sanitized()) GTEST_SKIP() << "too slow under the sanitizers";
    std::string out = session("order\nquit\nquit\n", nullptr, 600);
    EXPECT_EQ(count(out, "ply  score      time      nodes pv\n"), 24) << out;
    int ninth = 0;
    for (const std::string &line : lines_of(out)) ninth += line.compare(0, 4, "  9 ") == 0;
    EXPECT_EQ(ninth, 24) << out;
    EXPECT_EQ(valueafter(out, "Nodes : "), "1231564");
}

// The option.ini of the designed search and evaluation, kept as it was shipped before any key
// beyond the design existed: the order total on it is the design's signature.
const char DESIGNED_OPTIONS[] = "/tests/data/designed_option.ini";
const char DESIGNED_ORDER_TOTAL[] = "619199067";

// Runs "test" + input in count engines at once, each in its own directory with the shipped
// zobrist.dat and the designed option.ini; their outputs from the testing mode's first line on.
std::vector<std::string> sessions_at_once(const std::string &input, int count, int timeout_s) {
    std::vector<engine_proc> engines(static_cast<size_t>(count));
    std::vector<std::string> dirs, outs(static_cast<size_t>(count));
    std::vector<engine_proc *> all;
    for (auto &e : engines) {
        dirs.push_back(make_tempdir());
        copy_shipped("zobrist.dat", dirs.back());
        write_file(dirs.back() + "/option.ini",
                   read_file(std::string(ORVAN_SOURCE_DIR) + DESIGNED_OPTIONS));
        EXPECT_TRUE(engine_start(e, "orvan", ORVAN_BIN, {}, dirs.back()));
        engine_send(e, "test\n" + input);
        all.push_back(&e);
    }
    long long until = monotonic_ms() + timeout_s * 1000LL;
    int who;
    std::string line;
    for (;;) {
        long long left = until - monotonic_ms();
        if (left <= 0) {
            ADD_FAILURE() << "the runs did not end within " << timeout_s << " s";
            break;
        }
        if (!engine_readany(all.data(), count, int(left), &who, line)) break;
        outs[size_t(who)] += line + "\n";
    }
    for (size_t i = 0; i < engines.size(); ++i) {
        EXPECT_EQ(engine_stop(engines[i]), 0);
        EXPECT_EQ(system(("rm -rf '" + dirs[i] + "'").c_str()), 0);
        size_t prompt = outs[i].find("Orvan> ");
        if (prompt != std::string::npos) outs[i] = outs[i].substr(prompt + 7);
    }
    return outs;
}

// The depth-9 suite takes minutes, so CI runs it once; ORVAN_ORDER_RUNS=2 runs two side by side
// and checks that they agree. Keys added beyond the design are absent from the file, so they
// read 0 (off) and the count must not move.
TEST(TestModeSlow, OrderOnTheDesignedOptionsCountsTheDesignedTotal) {
    if (sanitized()) GTEST_SKIP() << "too slow under the sanitizers";
    const char *runs_env = getenv("ORVAN_ORDER_RUNS");
    const int runs = runs_env && atoi(runs_env) == 2 ? 2 : 1;
    std::vector<std::string> outs = sessions_at_once("order\nquit\nquit\n", runs, 840);
    std::string totals[2];
    for (int i = 0; i < runs; ++i) {
        const std::string &out = outs[size_t(i)];
        EXPECT_EQ(count(out, "ply  score      time      nodes pv\n"), 24) << out;
        EXPECT_EQ(count(out, FILES), 24);
        totals[i] = valueafter(out, "Nodes : ");
        ASSERT_TRUE(iswhole(totals[i])) << out;
        EXPECT_EQ(count(out, "Nodes : "), 1);
    }
    EXPECT_EQ(totals[0], DESIGNED_ORDER_TOTAL);
    if (runs == 2) { EXPECT_EQ(totals[0], totals[1]); }
    printf("order with the designed option.ini and zobrist.dat: Nodes : %s\n", totals[0].c_str());
    RecordProperty("order_nodes", totals[0]);
}

} // namespace
