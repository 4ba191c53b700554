// orvan-merge: shards joined, each position once, shuffled by the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

// Three different placements, each line closed by a newline. The test expects these lines back
// byte for byte, operations included.
const char *const SHARD_A = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 120;\n"
                            "4k3/8/8/8/8/8/3P4/4K3 b - - 0 1 c9 \"1/2-1/2\"; ce 10;\n"
                            "4k3/8/8/8/8/8/2P5/4K3 w - - 0 1 c9 \"0-1\"; ce -40;\n";
// Its first position again with other move counters and another result, a new one and a
// malformed line.
const char *const SHARD_B = "4k3/8/8/8/8/8/4P3/4K3 w - - 7 30 c9 \"0-1\"; ce -5;\n"
                            "4k3/8/8/8/8/8/1P6/4K3 w - - 0 1 c9 \"1-0\"; ce 90;\n"
                            "not a position\n";

// The text is taken by value because the loop eats it line by line. Only what a newline ends is
// counted, so an unended tail would be dropped.
std::vector<std::string> sortedlines(std::string text) {
    std::vector<std::string> lines;
    for (size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1))
        lines.push_back(text.substr(0, at));
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct merged {
    run_result run;
    std::string out;
};

// The shell replaces itself with the program ($0) and its arguments ($@), with error output folded
// into run.out. a.epd is named before b.epd, which decides whose line a duplicate keeps. The
// output is read at once, since the next call writes the same all.epd.
merged merge(const std::string &dir, const std::string &seed) {
    merged m;
    m.run = run_binary("/bin/sh",
                       {"-c", "exec \"$0\" \"$@\" 2>&1", ORVAN_MERGE_BIN, "--out", "all.epd",
                        "--seed", seed, "a.epd", "b.epd"},
                       dir, "");
    m.out = read_file(dir + "/all.epd");
    return m;
}

TEST(MergeBinary, KeepsEachPositionOnceInTheFirstShardsWordsAndShufflesBySeed) {
    const std::string dir = make_tempdir();
    write_file(dir + "/a.epd", SHARD_A);
    write_file(dir + "/b.epd", SHARD_B);
    const merged one = merge(dir, "1"), again = merge(dir, "1");
    EXPECT_EQ(one.run.status, 0) << one.run.out;
    EXPECT_NE(one.run.out.find("b.epd:3: "), std::string::npos) << one.run.out;
    // Six lines in, less the malformed one and the repeated position, leave four.
    EXPECT_NE(one.run.out.find("4 positions written to all.epd, 1 duplicates left out"),
              std::string::npos)
        << one.run.out;
    const std::vector<std::string> want = sortedlines(
        std::string(SHARD_A) + "4k3/8/8/8/8/8/1P6/4K3 w - - 0 1 c9 \"1-0\"; ce 90;\n");
    EXPECT_EQ(sortedlines(one.out), want);
    EXPECT_EQ(again.out, one.out);
    // Another seed may give the same order by chance, four lines having just 24 orders, so up to
    // eight more seeds are tried.
    bool reordered = false;
    for (int seed = 2; seed < 10 && !reordered; ++seed)
        reordered = merge(dir, std::to_string(seed)).out != one.out;
    EXPECT_TRUE(reordered);
    remove_dir(dir);
}

TEST(MergeBinary, RefusesWhatItCannotDo) {
    const std::string dir = make_tempdir();
    // In order: no input file, no --out, an unknown option, a negative seed. Each is a usage
    // error, status 2.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--out", "x.epd"}, {"a.epd"}, {"--bogus", "a.epd"},
          {"--out", "x.epd", "--seed", "-3", "a.epd"}})
        EXPECT_EQ(run_binary(ORVAN_MERGE_BIN, args, dir, "").status, 2) << args[0];
    // The command is well formed here but its input does not exist, which is status 1.
    EXPECT_EQ(run_binary(ORVAN_MERGE_BIN, {"--out", "x.epd", "missing.epd"}, dir, "").status, 1);
    remove_dir(dir);
}

} // namespace
