// The command line: --help, --version, perft, unknown words, and an installed engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

// Runs the engine with args in a fresh folder; its output (standard error after standard output).
run_result command(const std::vector<std::string> &args, const std::string &bin = ORVAN_BIN) {
    const std::string dir = make_tempdir();
    std::vector<std::string> sh = {"-c", "exec \"$0\" \"$@\" 2>&1", bin};
    sh.insert(sh.end(), args.begin(), args.end());
    run_result r = run_binary("/bin/sh", sh, dir, "", 120);
    remove_dir(dir);
    return r;
}

std::string lastline(const std::string &out) {
    const size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

struct command_case {
    std::vector<std::string> args;
    int status;
    std::string starts; // the output's beginning ...
    std::string last;   // ... and its last line, up to the first space when it holds one
};

const command_case COMMAND_CASES[] = {
    {{"--help"}, 0, "Usage: orvan [COMMAND]\n", ""},
    {{"-h"}, 0, "Usage: orvan [COMMAND]\n", ""},
    {{"--version"}, 0, "Orvan 3.0 QV\n", "Orvan"},
    {{"xyzzy"}, 2, "orvan: unknown command xyzzy\nUsage: orvan [COMMAND]\n", ""},
    {{"perft", "3"}, 0, "b1a3: 400\n", "8902"},
    {{"perft", "2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
     0,
     "",
     "2039"},
    {{"perft", "1", "8/8/8/8/8/8/8/8 w - - 0 1"}, 1, "Error (illegal position)", ""},
    {{"perft"}, 2, "Usage: orvan perft DEPTH [FEN]", ""},
    {{"perft", "0"}, 2, "Usage: orvan perft DEPTH [FEN]", ""},
    {{"perft", "3x"}, 2, "Usage: orvan perft DEPTH [FEN]", ""},
    {{"perft", "3", "8/8/8/8/8/8/8/8 w - - 0 1", "more"}, 2, "Usage: orvan perft DEPTH [FEN]", ""},
};

TEST(CommandLine, EachCommandAnswersWithItsTextAndStatus) {
    for (const command_case &c : COMMAND_CASES) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const run_result r = command(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
        if (!c.last.empty()) {
            const std::string last = lastline(r.out);
            EXPECT_EQ(last.substr(0, last.find(' ')), c.last) << r.out;
        }
    }
}

// Installed to a prefix, the engine finds the installed options from any folder and searches
// as the engine of the build tree does beside the shipped files.
TEST(CommandLine, AnInstalledEngineReadsItsOptionsAndSearches) {
    const std::string prefix = make_tempdir();
    const std::string install = "cmake --install '" + std::string(ORVAN_BUILD_DIR) + "' --prefix '" +
                                prefix + "' >/dev/null";
    ASSERT_EQ(system(install.c_str()), 0);
    for (const char *file : {"/bin/orvan", "/share/orvan/option.ini", "/share/doc/orvan/README.md",
                             "/share/man/man6/orvan.6"})
        EXPECT_EQ(read_file(prefix + file).empty(), false) << file;
    EXPECT_EQ(read_file(prefix + "/share/orvan/option.ini"),
              read_file(std::string(ORVAN_SOURCE_DIR) + "/option.ini"));
    const run_result r = command({"bench", "4"}, prefix + "/bin/orvan");
    const run_result here = command({"bench", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lastline(r.out).substr(0, lastline(r.out).find(' ')),
              lastline(here.out).substr(0, lastline(here.out).find(' ')));
    const std::string work = make_tempdir();
    const run_result uci = run_binary(prefix + "/bin/orvan", {}, work, "uci\nquit\n", 60);
    EXPECT_NE(uci.out.find("Load option file...done (" + prefix), std::string::npos) << uci.out;
    EXPECT_NE(uci.out.find("info string options from " + prefix), std::string::npos) << uci.out;
    remove_dir(work);
    remove_dir(prefix);
}

} // namespace
