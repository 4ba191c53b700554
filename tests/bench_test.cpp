// "orvan bench": the node signature of the shipped and the designed options, its built-in
// options and keys, and its refusals.
#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "position/current.h"
#include "position/position.h"
#include "search/search.h"
#include "support/support.h"
#include "support/text.h"
#include "testmode/bench.h"

namespace {

bool sanitized() {
    return getenv("ORVAN_SANITIZED") != nullptr;
}

// The names in dir besides . and ..
std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    return names;
}

struct signature {
    const char *options; // a file of the source tree, or null for the built-in shipped options
    int depth;
    const char *total;
    bool slow; // skipped under the sanitizers
};

// Every commit keeps these totals unless it says why it changes them: they are what the engine
// decides, node for node. Keys added beyond the design are absent from the designed file, so
// they read 0 (off) there.
const signature SIGNATURES[] = {
    {nullptr, BENCH_DEPTH, "28510688", true},
    {nullptr, 8, "1061763", false},
    {"tests/data/designed_option.ini", 7, "36485780", true},
    {"tests/data/designed_option.ini", 4, "428408", false},
};

class BenchSignature : public testing::TestWithParam<signature> {};

// Run in an empty directory: no option.ini and no zobrist.dat are needed, and none is written.
TEST_P(BenchSignature, TotalIsTheSignatureAndNoFileIsNeededOrWritten) {
    const signature &s = GetParam();
    if (s.slow && sanitized()) GTEST_SKIP() << "too slow under the sanitizers";
    const std::string dir = make_tempdir();
    std::vector<std::string> args = {"bench", std::to_string(s.depth), "1"};
    if (s.options) args.push_back(std::string(ORVAN_SOURCE_DIR) + "/" + s.options);
    const run_result r = run_binary(ORVAN_BIN, args, dir, "", 600);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(entries(dir).empty());
    remove_dir(dir);

    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), size_t(BENCH_POSITIONS + 1)) << r.out;
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        const std::vector<std::string> w = words_of(lines[size_t(i)]);
        ASSERT_GE(w.size(), 4u) << lines[size_t(i)];
        EXPECT_EQ(w[0], std::to_string(i + 1));
        EXPECT_TRUE(iswhole(w[1])) << lines[size_t(i)];
        EXPECT_EQ(w[2], "nodes");
        EXPECT_TRUE(ismovetext(w[3]) || w[3] == "none") << lines[size_t(i)];
    }
    // The last line is what distributed testers read: "N nodes N nps".
    const std::vector<std::string> last = words_of(lines.back());
    ASSERT_EQ(last.size(), 4u) << lines.back();
    EXPECT_EQ(last[0], s.total) << "the node signature changed";
    EXPECT_EQ(last[1], "nodes");
    EXPECT_TRUE(iswhole(last[2]));
    EXPECT_EQ(last[3], "nps");
    printf("bench depth %d %s: %s\n", s.depth, s.options ? s.options : "(shipped)",
           lines.back().c_str());
}

std::string signaturename(const testing::TestParamInfo<signature> &info) {
    return std::string(info.param.options ? "Designed" : "Shipped") + "Depth" +
           std::to_string(info.param.depth);
}

INSTANTIATE_TEST_SUITE_P(ShippedAndDesigned, BenchSignature, testing::ValuesIn(SIGNATURES),
                         signaturename);

// Several searchers give no fixed count, but every position still gets a legal move and the
// total line is there.
TEST(Bench, WithFourThreadsEveryPositionGetsItsLineAndTheTotalIsPrinted) {
    if (sanitized()) GTEST_SKIP() << "too slow under the sanitizers";
    const std::string dir = make_tempdir();
    const run_result r = run_binary(ORVAN_BIN, {"bench", "6", "4"}, dir, "", 600);
    remove_dir(dir);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), size_t(BENCH_POSITIONS + 1)) << r.out;
    const std::vector<std::string> last = words_of(lines.back());
    ASSERT_EQ(last.size(), 4u) << lines.back();
    EXPECT_EQ(last[1], "nodes");
    EXPECT_EQ(last[3], "nps");
}

struct refusal {
    std::vector<std::string> args;
    int status;
    std::string line;
};

TEST(Bench, RefusesABadDepthThreadCountOrOptionFileWithOneLine) {
    const std::string dir = make_tempdir();
    const refusal cases[] = {
        {{"bench", "0"}, 2, "Bench depth must be a whole number from 1 to 128: 0\n"},
        {{"bench", "129"}, 2, "Bench depth must be a whole number from 1 to 128: 129\n"},
        {{"bench", "7x"}, 2, "Bench depth must be a whole number from 1 to 128: 7x\n"},
        {{"bench", ""}, 2, "Bench depth must be a whole number from 1 to 128: \n"},
        {{"bench", "3", "0"}, 2, "Bench threads must be a whole number from 1 to 256: 0\n"},
        {{"bench", "3", "257"}, 2, "Bench threads must be a whole number from 1 to 256: 257\n"},
        {{"bench", "3", "1", "a", "b"}, 2, "Usage: orvan bench [DEPTH [THREADS [OPTIONFILE]]]\n"},
        {{"bench", "3", "1", dir + "/missing.ini"},
         1,
         "cannot open option file " + dir + "/missing.ini.\n"},
        {{"bench", "3", "1", dir}, 1, dir + " is not a regular file; not read.\n"},
    };
    for (const refusal &c : cases) {
        const run_result r = run_binary(ORVAN_BIN, c.args, dir, "");
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.out, c.line);
    }
    remove_dir(dir);
}

// The bench and the engine without a key file play with the same keys on every machine.
TEST(Bench, BuiltInKeysEqualTheShippedKeyFile) {
    const std::string file = read_file(std::string(ORVAN_SOURCE_DIR) + "/zobrist.dat");
    ASSERT_EQ(file.size(), sizeof zobrist);
    builtinkeys();
    std::string built;
    for (const auto &colour : zobrist)
        for (const auto &piece : colour)
            for (uint64_t k : piece)
                for (int j = 0; j < 8; ++j) built += char(k >> (8 * j));
    EXPECT_EQ(built, file);
    EXPECT_EQ(zobrist_side, zobrist[1][0][20]);
}

// A position the engine would refuse, or one whose side not to move is in check, would make
// the signature measure nothing.
TEST(Bench, EveryPositionIsALegalPosition) {
    engine_setup();
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        const char *fen = benchposition(i);
        setup_position(fen);
        EXPECT_TRUE(positionconsistent(pos)) << fen;
        EXPECT_FALSE(attacked(pos, pos.piece_list[pos.xside][0].square, pos.side)) << fen;
    }
}

} // namespace
