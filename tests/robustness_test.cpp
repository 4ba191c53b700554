// Random sessions with fixed seeds: protocol lines, damaged FEN records and damaged option files
// must never crash the engine (the sanitizer run turns any memory fault or undefined arithmetic
// into a failed exit status) nor hang it.
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

using rng_t = std::mt19937;

int pick(rng_t &r, int n) {
    return int(r() % uint32_t(n));
}
template <size_t N> const char *pick(rng_t &r, const char *const (&from)[N]) {
    return from[pick(r, int(N))];
}

const char *const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 99 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "8/P7/8/8/8/8/7p/K6k w - - 0 1",
};

// A record of the list with a few characters replaced, or one made of random FEN characters.
std::string damagedfen(rng_t &r) {
    static const char chars[] = "pnbrqkPNBRQK12345678/ -wbKQkqe36";
    std::string f = pick(r, FENS);
    if (pick(r, 4) == 0) {
        f.assign(size_t(pick(r, 90)), ' ');
        for (char &c : f) c = chars[pick(r, int(sizeof chars) - 1)];
        return f;
    }
    for (int n = pick(r, 5); n > 0; --n)
        f[size_t(pick(r, int(f.size())))] = chars[pick(r, int(sizeof chars) - 1)];
    return f;
}

std::string randommove(rng_t &r) {
    static const char files[] = "abcdefghz", ranks[] = "123456780";
    static const char *const tails[] = {"", "", "", "q", "n", "x", "Q"};
    std::string m;
    for (int k = 0; k < 2; ++k) {
        m += files[pick(r, 9)];
        m += ranks[pick(r, 9)];
    }
    return m + pick(r, tails);
}

std::string randombytes(rng_t &r, int most) {
    std::string s(size_t(pick(r, most)), ' ');
    for (char &c : s) c = char(1 + pick(r, 255));
    for (char &c : s)
        if (c == '\n') c = ' ';
    return s;
}

// One protocol line, or a few. A new position lifts the depth limit, so one follows it and
// every command that can start a search; a session then ends in well under a second.
std::string protocolline(rng_t &r) {
    // clang-format off
    static const char *const plain[] = {
        "new", "force", "post", "nopost", "random", "hard", "easy", "computer", "protover 2",
        "accepted setboard", "rejected usermove", "result 1-0 {x}", "?", "ping 1", "draw",
        "undo", "remove", "e2e4", "e7e5", "d2d4", "d7d5", "f7f5", "c2c4", "g1f3", "e1g1",
        "e8g8", "e1c1", "a7a8q", "e5d6", "d5e6", "d4e3", "white", "black", "force", "   ", "",
        "st 0", "st 1", "st", "st x", "sd", "sd -1", "sd 3", "level 40 0:01 0",
        "level 0 0:5 0.5", "level 40 : 0", "level x 5: -1", "time 0", "time -50",
        "otim 99999999999", "time 300", "analyze", "exit", ".", "memory 1", "memory 2",
        "memory x", "memory 99999", "usermove e2e4", "usermove", "level 40 5"};
    // clang-format on
    static const char *const thinking[] = {"go", "white", "black", "go"};
    // Opening moves with double steps, for sequences that then hand the move over.
    static const char *const steps[] = {"e2e4", "e7e5", "d2d4", "d7d5", "c2c4", "f7f5", "g1f3"};
    switch (pick(r, 9)) {
    case 0: return std::string("sd 2\n") + pick(r, thinking);
    case 1: return "setboard " + damagedfen(r) + "\nsd 2";
    case 2: return randommove(r);
    case 3:
        return pick(r, 6) == 0 ? std::string(size_t(200 + pick(r, 2800)), 'x') : randombytes(r, 40);
    case 8: {
        std::string s = "new\nsd 2\nforce";
        for (int n = 1 + pick(r, 4); n > 0; --n) s += std::string("\n") + pick(r, steps);
        return s + "\n" + pick(r, thinking) + "\nsd 2\ngo";
    }
    default: {
        const std::string p = pick(r, plain);
        return p == "new" ? "new\nsd 2" : p;
    }
    }
}

TEST(RandomSessions, ProtocolLinesNeverCrashOrHang) {
    const std::string dir = make_tempdir();
    copy_shipped("zobrist.dat", dir);
    write_file(dir + "/option.ini", TEST_OPTIONS);
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        rng_t r(seed);
        std::string input = "xboard\nprotover 2\nsd 2\nst 1\n";
        for (int n = 5 + pick(r, 50); n > 0; --n) input += protocolline(r) + "\n";
        if (pick(r, 2)) input += "quit\n";
        const run_result res = run_binary(ORVAN_BIN, {}, dir, input, 60);
        EXPECT_EQ(res.status, 0) << "seed " << seed << ", input:\n" << input;
    }
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// The shipped file with its Search and Evaluation sections damaged: values out of range or
// garbage, lines of random bytes, stray headers, lost lines. The engine still evaluates and
// answers a move.
TEST(RandomSessions, DamagedOptionFilesNeverCrash) {
    const std::string shipped = read_file(std::string(ORVAN_SOURCE_DIR) + "/option.ini");
    const size_t search_at = shipped.find("[Search]");
    ASSERT_NE(search_at, std::string::npos);
    std::vector<std::string> lines;
    for (size_t at = search_at; at < shipped.size();) {
        size_t end = shipped.find('\n', at);
        if (end == std::string::npos) end = shipped.size();
        lines.push_back(shipped.substr(at, end - at));
        at = end + 1;
    }
    static const char *const values[] = {"-1",      "0", "99999999999", "2147483647", "-2147483648",
                                         "abc",     "",  "1e9",         "0x10",       "256",
                                         "  7  ; x"};
    static const char *const stray[] = {
        "[Evaluation]", "[ evaluation ]", "[Search]", "[]", "[", "\t\tpawn=\t100\r", "; x", "# y"};
    const std::string dir = make_tempdir();
    copy_shipped("zobrist.dat", dir);
    for (uint32_t seed = 1; seed <= 25; ++seed) {
        rng_t r(seed);
        std::vector<std::string> l = lines;
        for (int n = 1 + pick(r, 20); n > 0; --n) {
            const size_t i = size_t(pick(r, int(l.size())));
            const size_t eq = l[i].find('=');
            switch (pick(r, 5)) {
            case 0: l[i] = randombytes(r, 3000); break;
            case 1:
            case 2:
                if (eq != std::string::npos) l[i] = l[i].substr(0, eq + 1) + pick(r, values);
                break;
            case 3: l.insert(l.begin() + long(i), pick(r, stray)); break;
            default:
                if (l.size() > 1) l.erase(l.begin() + long(i));
            }
        }
        std::string ini = shipped.substr(0, search_at);
        for (const std::string &s : l) ini += s + "\n";
        write_file(dir + "/option.ini", ini);
        const run_result res = run_binary(
            ORVAN_BIN, {}, dir, "test\neval\nquit\nxboard\nnew\nsd 2\nst 1\ne2e4\nquit\n", 60);
        EXPECT_EQ(res.status, 0) << "seed " << seed << ", option.ini:\n" << ini;
        EXPECT_NE(res.out.find("\nmove "), std::string::npos) << "seed " << seed << "\n" << res.out;
    }
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

} // namespace
