// Start-up and the console menu, run as the built binary; option loading; cache-size rounding.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/options.h"
#include "eval/eval.h"
#include "position/position.h"
#include "shell/shell.h"
#include "support/support.h"

namespace {

const std::string INIT = "Initialization, please wait\n";
const std::string NO_FILE = "Load option file...none found; using the built-in options.\n";
const std::string LOADED = "Load option file...done\n";
const std::string VERBOSE_STEPS =
    "Init Zobrist number...done\nInit Data and Bitboard stuff...done\n";
const std::string BANNER = "\n===========================\n"
                           "Orvan 3.0 QV chess engine\n"
                           "by the Orvan developers\n"
                           "===========================\n\n"
                           "Plays under xboard and WinBoard (protocol 2) and under UCI GUIs \n"
                           "Questions and bug reports: see the README \n";
const std::string MENU = "\nType test to enter in testing mode\nType quit to exit\nOrvan> ";
const std::string BYE = "\nBye!!\n";

bool sanitized() {
    return getenv("ORVAN_SANITIZED") != nullptr;
}

// Runs the engine in a fresh directory holding the shipped keys (unless keys is false) and,
// unless ini is null, an option.ini with that text.
run_result runengine(const char *ini, const std::string &input, const std::string &bin = ORVAN_BIN,
                     const std::vector<std::string> &args = {}, bool keys = true) {
    std::string dir = make_tempdir();
    if (keys) copy_shipped("zobrist.dat", dir);
    if (ini) write_file(dir + "/option.ini", ini);
    run_result r = run_binary(bin, args, dir, input, 60);
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
    return r;
}

TEST(Startup, WithShippedOptionFile) {
    std::string dir = make_tempdir();
    copy_shipped("zobrist.dat", dir);
    copy_shipped("option.ini", dir);
    run_result r = run_binary(ORVAN_BIN, {}, dir, "quit\n", 60);
    EXPECT_EQ(r.out, INIT + LOADED + BANNER + MENU + BYE);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// ---- where the options come from ----------------------------------------------------------------

// The engine's binary copied alone into a fresh folder (under sub, when given); its path.
std::string lonebinary(const std::string &folder, const std::string &sub = "") {
    const std::string to = folder + sub;
    EXPECT_EQ(system(("mkdir -p '" + to + "' && cp '" + ORVAN_BIN + "' '" + to + "/orvan'").c_str()), 0);
    return to + "/orvan";
}

// A UCI search in dir: the line that says where the options came from, and the last
// iteration's nodes with the move chosen.
std::string searchfrom(const std::string &bin, const std::string &dir) {
    const run_result r = run_binary(
        bin, {}, dir,
        "uci\nposition fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8\n"
        "go depth 8\n",
        60);
    EXPECT_EQ(r.status, 0);
    const size_t from = r.out.find("info string options from ");
    const size_t info = r.out.rfind(" nodes "), best = r.out.rfind("bestmove ");
    if (from == std::string::npos || info == std::string::npos || best == std::string::npos)
        return r.out;
    return r.out.substr(from, r.out.find('\n', from) - from + 1) +
           r.out.substr(info + 1, r.out.find(' ', info + 7) - info - 1) + " " +
           r.out.substr(best, r.out.find(' ', best + 9) - best);
}

// The names in dir, but for the .stdin and .stdout files run_binary puts there.
std::string listing(const std::string &dir) {
    const run_result r = run_binary("/bin/sh", {"-c", "ls -A | grep -v '^\\.std'"}, dir, "", 10);
    return r.out;
}

// The binary alone, started from an empty folder, plays the shipped options and keys as it
// does beside the shipped files, and writes nothing anywhere.
TEST(OptionSource, AloneTheEngineSearchesAsBesideTheShippedFilesAndWritesNothing) {
    const std::string home = make_tempdir(), work = make_tempdir();
    const std::string bin = lonebinary(home);
    const std::string alone = searchfrom(bin, work);
    const std::string shipped_dir = make_tempdir();
    copy_shipped("option.ini", shipped_dir);
    copy_shipped("zobrist.dat", shipped_dir);
    const std::string shipped = searchfrom(ORVAN_BIN, shipped_dir);
    const std::string source = "info string options from ";
    ASSERT_EQ(alone.rfind(source + "the built-in options\n", 0), 0u) << alone;
    ASSERT_EQ(shipped.rfind(source + "option.ini in the working directory\n", 0), 0u) << shipped;
    EXPECT_EQ(alone.substr(alone.find('\n')), shipped.substr(shipped.find('\n')));
    EXPECT_EQ(listing(work), "");
    EXPECT_EQ(listing(home), "orvan\n");
    EXPECT_EQ(run_binary(bin, {}, work, "quit\n", 10).out, INIT + NO_FILE + BANNER + MENU + BYE);
    for (const std::string &d : {home, work, shipped_dir}) remove_dir(d);
}

// Without one in the working directory, the option file beside the executable is read, else
// the one an install puts in share/orvan; the working directory's comes first.
TEST(OptionSource, TheFileBesideTheEngineOrInItsInstallIsReadFromAnyFolder) {
    const struct {
        const char *bin_sub, *ini_sub;
    } rows[] = {{"", "/option.ini"}, {"/bin", "/share/orvan/option.ini"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.ini_sub);
        const std::string home = make_tempdir(), work = make_tempdir();
        const std::string bin = lonebinary(home, row.bin_sub);
        EXPECT_EQ(system(("mkdir -p \"$(dirname '" + home + row.ini_sub + "')\"").c_str()), 0);
        write_file(home + row.ini_sub, "[General]\nverbose=1\n");
        char real[PATH_MAX];
        ASSERT_NE(realpath(home.c_str(), real), nullptr);
        const std::string path =
            std::string(real) + row.bin_sub + (*row.bin_sub ? "/.." : "") +
            (*row.bin_sub ? "/share/orvan/option.ini" : "/option.ini");
        EXPECT_EQ(run_binary(bin, {}, work, "quit\n", 10).out,
                  INIT + "Load option file...done (" + path + ")\n" + VERBOSE_STEPS + BANNER +
                      MENU + BYE);
        write_file(work + "/option.ini", "");
        EXPECT_EQ(run_binary(bin, {}, work, "quit\n", 10).out, INIT + LOADED + BANNER + MENU + BYE);
        for (const std::string &d : {home, work}) remove_dir(d);
    }
}

struct startup_case {
    const char *name;
    const char *ini;
    std::string between; // what start-up prints between loading the options and the banner
};

const startup_case STARTUP_CASES[] = {
    {"verbose_only", "[General]\nverbose=1\n", VERBOSE_STEPS},
    {"verbose_tables",
     "[General]\nverbose=1\nuse_transposition=1\ntransposition_tables_size=1\n"
     "use_evaluation_cache=1\nevaluation_cache_size=1000000\n",
     VERBOSE_STEPS + "Requested 1000000 bytes; allocated 13888 items of 72 bytes (999936 bytes)\n"
                     "Eval cache size is not a power of two; 1048576 is near your request and "
                     "it is a power of two\n"
                     "Allocated 12582912 bytes for evaluation cache\n"},
    {"verbose_64_megabytes",
     "[General]\nverbose=1\nuse_transposition=1\ntransposition_tables_size=64\n"
     "use_evaluation_cache=1\nevaluation_cache_size=1048576\n",
     VERBOSE_STEPS +
         "Requested 64000000 bytes; allocated 888888 items of 72 bytes (63999936 bytes)\n"
         "Allocated 12582912 bytes for evaluation cache\n"},
    {"rounding_notice_is_not_verbose",
     "[General]\nuse_evaluation_cache=1\nevaluation_cache_size=7\nuse_transposition=1\n"
     "transposition_tables_size=1\n",
     "Eval cache size is not a power of two; 8 is near your request and it is a power of two\n"},
    {"tables_switched_off_ignore_sizes",
     "[General]\ntransposition_tables_size=0\nevaluation_cache_size=0\n", ""},
    {"zero_table_size", "[General]\nuse_transposition=1\ntransposition_tables_size=0\n",
     "Transposition table size must be 1 to 4294; running without the table.\n"},
    {"table_size_over_32_bits", "[General]\nuse_transposition=1\ntransposition_tables_size=4295\n",
     "option.ini: transposition_tables_size=4295 is above its maximum 4294; using 4294.\n"},
    {"negative_table_size", "[General]\nuse_transposition=1\ntransposition_tables_size=-1\n",
     "option.ini: transposition_tables_size=-1 is below its minimum 0; using 0.\n"
     "Transposition table size must be 1 to 4294; running without the table.\n"},
    {"zero_cache_size", "[General]\nuse_evaluation_cache=1\nevaluation_cache_size=0\n",
     "Evaluation cache size must be at least 1; running without the cache.\n"},
    {"negative_cache_size", "[General]\nuse_evaluation_cache=1\nevaluation_cache_size=-1\n",
     "option.ini: evaluation_cache_size=-1 is below its minimum 0; using 0.\n"
     "Evaluation cache size must be at least 1; running without the cache.\n"},
    {"negative_pawn_cache_size", "[General]\npawn_cache_size=-5\n",
     "option.ini: pawn_cache_size=-5 is below its minimum 0; using 0.\n"},
    {"values_held_to_their_bounds_are_told_in_file_order",
     "[General]\nmove_overhead=9000\n[Search]\nlmr_divisor=5000\n[Evaluation]\ntempo=-2000\n",
     "option.ini: move_overhead=9000 is above its maximum 5000; using 5000.\n"
     "option.ini: lmr_divisor=5000 is above its maximum 1000; using 1000.\n"
     "option.ini: tempo=-2000 is below its minimum -1000; using -1000.\n"},
    {"pawn_cache_rounds_down", "[General]\nverbose=1\npawn_cache_size=1000\n",
     VERBOSE_STEPS + "Allocated 45056 bytes for pawn cache\n"},
};

void PrintTo(const startup_case &c, std::ostream *os) {
    *os << c.name;
}

class StartupOutput : public testing::TestWithParam<startup_case> {};

TEST_P(StartupOutput, IsByteExact) {
    const startup_case &c = GetParam();
    run_result r = runengine(c.ini, "quit\n");
    EXPECT_EQ(r.out, INIT + LOADED + c.between + BANNER + MENU + BYE);
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Options, StartupOutput, testing::ValuesIn(STARTUP_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// With the address space capped, both tables fail to allocate; the engine says so and runs on.
TEST(Startup, FailedAllocationsAreReportedAndSurvived) {
    if (sanitized()) GTEST_SKIP() << "the sanitizer runtime needs an unlimited address space";
    std::string cmd = std::string("ulimit -v 300000 && exec ") + ORVAN_BIN;
    run_result r = runengine("[General]\nuse_transposition=1\ntransposition_tables_size=1000\n"
                             "use_evaluation_cache=1\nevaluation_cache_size=67108864\n",
                             "help\nquit\n", "/bin/sh", {"-c", cmd});
    EXPECT_EQ(r.out, INIT + LOADED +
                         "Insufficient memory available\n"
                         "Insufficient memory available\n" +
                         BANNER + MENU + MENU + BYE);
    EXPECT_EQ(r.status, 0);
}

// A game's first move under the protocol: what shows that the engine works after start-up.
const std::string PLAY = "xboard\nnew\nsd 2\ngo\nquit\n";

bool playsamove(const std::string &out) {
    return out.find("\nmove ") != std::string::npos;
}

// Tables larger than the limit (4 GiB, or the machine's memory when that is less) are refused
// with a line, and the engine plays without them.
TEST(Startup, TablesAboveTheLimitAreRefusedAndTheEnginePlays) {
    struct row {
        const char *ini, *line;
    } rows[] = {
        {"[General]\nuse_evaluation_cache=1\nevaluation_cache_size=1073741824\n",
         "Evaluation cache of 12884901888 bytes is more than the limit of "},
        {"[General]\nuse_evaluation_cache=1\nevaluation_cache_size=2147483647\n",
         "Evaluation cache of 25769803776 bytes is more than the limit of "},
        {"[General]\npawn_cache_size=2147483647\n",
         "Pawn cache of 94489280512 bytes is more than the limit of "},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.ini);
        const run_result res = runengine(r.ini, PLAY);
        const size_t at = res.out.find(r.line);
        ASSERT_NE(at, std::string::npos) << res.out;
        EXPECT_NE(res.out.find(" bytes; running without it.\n", at), std::string::npos) << res.out;
        EXPECT_TRUE(playsamove(res.out)) << res.out;
        EXPECT_EQ(res.status, 0);
    }
}

// option.ini or zobrist.dat that is a directory or a FIFO is refused with a line, never read
// (a FIFO without a writer would block the reader), never removed; the engine plays on.
TEST(Startup, FilesThatAreNotRegularAreRefusedAndLeftAlone) {
    struct row {
        const char *name;
        bool fifo;
        const char *line;
    } rows[] = {
        {"option.ini", false,
         "Load option file...option.ini is not a regular file; not read.\n"
         "Using the built-in options.\n"},
        {"option.ini", true,
         "Load option file...option.ini is not a regular file; not read.\n"
         "Using the built-in options.\n"},
        {"zobrist.dat", false, "zobrist.dat is not a regular file; using the built-in keys.\n"},
        {"zobrist.dat", true, "zobrist.dat is not a regular file; using the built-in keys.\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.name) + (r.fifo ? " as a FIFO" : " as a directory"));
        const std::string dir = make_tempdir(), path = dir + "/" + r.name;
        for (const char *shipped : {"option.ini", "zobrist.dat"})
            if (strcmp(shipped, r.name) != 0) copy_shipped(shipped, dir);
        ASSERT_EQ(r.fifo ? mkfifo(path.c_str(), 0644) : mkdir(path.c_str(), 0755), 0);
        const run_result res = run_binary(ORVAN_BIN, {}, dir, PLAY, 60);
        EXPECT_NE(res.out.find(r.line), std::string::npos) << res.out;
        EXPECT_TRUE(playsamove(res.out)) << res.out;
        EXPECT_EQ(res.status, 0);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(r.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
}

// A key file of one repeated byte is left as it is, with a line; the engine plays on the
// built-in keys.
TEST(Startup, KeyFileOfOneRepeatedByteIsLeftAndTheBuiltInKeysPlay) {
    for (char byte : {'\0', '\x5a'}) {
        const std::string dir = make_tempdir();
        copy_shipped("option.ini", dir);
        write_file(dir + "/zobrist.dat", std::string(8192, byte));
        const run_result res = run_binary(ORVAN_BIN, {}, dir, PLAY, 60);
        EXPECT_EQ(res.out.rfind(INIT + LOADED +
                                    "zobrist.dat holds zero or repeated keys; using the "
                                    "built-in keys.\n" +
                                    BANNER,
                                0),
                  0u)
            << res.out;
        EXPECT_TRUE(playsamove(res.out)) << res.out;
        EXPECT_EQ(read_file(dir + "/zobrist.dat"), std::string(8192, byte));
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
}

// A key file that cannot be opened (here a link to itself, which not even root can open) is
// left alone, with a line; the engine plays on the built-in keys.
TEST(Startup, UnopenableKeyFileIsLeftAndTheBuiltInKeysPlay) {
    const std::string dir = make_tempdir();
    copy_shipped("option.ini", dir);
    ASSERT_EQ(symlink("zobrist.dat", (dir + "/zobrist.dat").c_str()), 0);
    const run_result res = run_binary(ORVAN_BIN, {}, dir, PLAY, 60);
    EXPECT_EQ(res.out.rfind(INIT + LOADED + "cannot open zobrist.dat; using the built-in keys.\n" +
                                BANNER,
                            0),
              0u)
        << res.out;
    EXPECT_TRUE(playsamove(res.out)) << res.out;
    EXPECT_EQ(res.status, 0);
    struct stat st;
    ASSERT_EQ(lstat((dir + "/zobrist.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// Weights at the ends of the 32-bit range are held to their keys' bounds, where the engine
// still evaluates, searches and plays (the sanitizer run catches any undefined arithmetic).
TEST(Startup, ExtremeWeightsStillEvaluateAndPlay) {
    const std::string shipped = read_file(std::string(ORVAN_SOURCE_DIR) + "/option.ini");
    const size_t search_at = shipped.find("[Search]");
    ASSERT_NE(search_at, std::string::npos);
    for (const std::string value : {"2147483647", "-2147483648", "99999999999"}) {
        // Every value of the Search and Evaluation sections becomes value.
        std::string ini = shipped.substr(0, search_at);
        for (size_t at = search_at, eq; (eq = shipped.find('=', at)) != std::string::npos;) {
            const size_t line_end = shipped.find('\n', eq);
            ini += shipped.substr(at, eq + 1 - at) + value + "\n";
            at = line_end == std::string::npos ? shipped.size() : line_end + 1;
            if (shipped.find('=', at) == std::string::npos) ini += shipped.substr(at);
        }
        // No "quit" after the move: read during the thinking, it would end it without a move.
        run_result r = runengine(ini.c_str(), "test\neval\nquit\nxboard\nnew\nsd 2\nst 1\ne2e4\n");
        EXPECT_EQ(r.status, 0) << value;
        EXPECT_NE(r.out.find("\neval "), std::string::npos) << value;
        EXPECT_NE(r.out.find("\nmove "), std::string::npos) << value << r.out;
    }
}

struct menu_case {
    const char *name;
    std::string input;
    int prompts; // how many times the instruction lines and the prompt appear before "Bye!!"
};

const menu_case MENU_CASES[] = {
    {"quit", "quit\n", 1},
    {"quit_without_newline", "quit", 1},
    {"help_is_ignored", "help\nquit\n", 2},
    {"words_on_one_line", "  help  me\tquit\n", 3},
    {"words_are_case_sensitive", "QUIT\nQuit\nquit\n", 3},
    {"end_of_input_is_quit", "", 1},
    {"end_of_input_after_words", "help\n\n\n", 2},
    {"word_of_255_bytes", std::string(255, 'w') + "\nquit\n", 2},
    {"overlong_word_is_ignored", std::string(300, 'x') + "\nquit\n", 2},
    {"overlong_word_starting_with_quit", "quit" + std::string(300, 'x') + " quit\n", 2},
    {"huge_word_then_end_of_input", std::string(200000, 'y'), 2},
    {"binary_bytes", std::string("\x01\xff\x7f\x00quit\x00", 9) + "\nquit\n", 2},
};

void PrintTo(const menu_case &c, std::ostream *os) {
    *os << c.name;
}

class Menu : public testing::TestWithParam<menu_case> {};

TEST_P(Menu, AnswersEachWord) {
    const menu_case &c = GetParam();
    run_result r = runengine(nullptr, c.input);
    std::string menus;
    for (int i = 0; i < c.prompts; ++i) menus += MENU;
    EXPECT_EQ(r.out, INIT + NO_FILE + BANNER + menus + BYE);
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Words, Menu, testing::ValuesIn(MENU_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// After the testing mode returns (its own "quit"), the menu comes back and answers "quit".
TEST(Menu, ComesBackAfterTestingMode) {
    run_result r = runengine(nullptr, "test\nquit\nquit\n");
    EXPECT_EQ(r.out.rfind(INIT + NO_FILE + BANNER + MENU, 0), 0u);
    ASSERT_GE(r.out.size(), MENU.size() + BYE.size());
    EXPECT_EQ(r.out.substr(r.out.size() - MENU.size() - BYE.size()), MENU + BYE);
    EXPECT_EQ(r.status, 0);
}

// End of input inside the testing mode ends the program like "quit" at the menu.
TEST(Menu, EndOfInputInTestingModeEndsTheProgram) {
    run_result r = runengine(nullptr, "test\n");
    ASSERT_GE(r.out.size(), BYE.size());
    EXPECT_EQ(r.out.substr(r.out.size() - BYE.size()), BYE);
    EXPECT_EQ(r.status, 0);
}

// Without a key file start-up builds one, says so when verbose, and carries on.
TEST(Startup, WithoutKeyFileUsesTheBuiltInKeysAndWritesNone) {
    const std::string dir = make_tempdir();
    write_file(dir + "/option.ini", "[General]\nverbose=1\n");
    const run_result r = run_binary(ORVAN_BIN, {}, dir, "quit\n", 60);
    EXPECT_EQ(r.out, INIT + LOADED + VERBOSE_STEPS + BANNER + MENU + BYE);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listing(dir), "option.ini\n");
    remove_dir(dir);
}

// When the xboard driver returns, the program ends at once, without another menu or "Bye!!".
TEST(Menu, EndsWhenXboardReturns) {
    run_result r = runengine(nullptr, "xboard\n");
    EXPECT_EQ(r.out.rfind(INIT + NO_FILE + BANNER + MENU, 0), 0u);
    std::string after = r.out.substr((INIT + NO_FILE + BANNER + MENU).size());
    EXPECT_EQ(after.find("Bye!!"), std::string::npos) << after;
    EXPECT_EQ(after.find("Orvan> "), std::string::npos) << after;
    EXPECT_EQ(r.status, 0);
}

// Loading the option file in-process: without an Evaluation section neither the piece values nor
// the tandem value are touched; with one they are filled from the file.
TEST(LoadOptionFile, FillsPieceValuesOnlyWithEvaluationSection) {
    std::string dir = make_tempdir();
    std::string path = dir + "/option.ini";

    for (int32_t &v : piece_value) v = -1;
    queen_knight_tandem = -1;
    write_file(path, "[General]\nverbose=1\n[Search]\naspiration_window=50\n");
    resetoptions();
    const std::string loaded = "Load option file...done (" + path + ")\n";
    std::string out = capture([&] { EXPECT_EQ(loadoptionfile(path.c_str()), 1); });
    EXPECT_EQ(out, loaded);
    for (int32_t v : piece_value) EXPECT_EQ(v, -1);
    EXPECT_EQ(queen_knight_tandem, -1);
    EXPECT_EQ(cfg::verbose, 1);

    write_file(path, "[Evaluation]\npawn=100\nknight=320\nbishop=330\nrook=500\nqueen=950\n"
                     "tandem=10\n");
    resetoptions();
    out = capture([&] { EXPECT_EQ(loadoptionfile(path.c_str()), 1); });
    EXPECT_EQ(out, loaded);
    const int32_t want[8] = {0, 100, 100, 320, 330, 500, 950, 2000};
    for (int p = 0; p < 8; ++p) EXPECT_EQ(piece_value[p], want[p]) << p;
    EXPECT_EQ(queen_knight_tandem, 330 + 10 - 320);
    EXPECT_EQ(cfg::verbose, 0);

    resetoptions();
    out = capture([&] { EXPECT_EQ(loadoptionfile((dir + "/missing.ini").c_str()), 0); });
    EXPECT_EQ(out, "Load option file...cannot open option file.\n");
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

struct rounding_case {
    uint32_t request, chosen;
};

const rounding_case ROUNDING_CASES[] = {
    {6, 4},
    {7, 8},
    {3, 2},
    {5, 4},
    {12, 8},
    {13, 16},
    {1000000, 1048576},
    {786432, 524288}, // halfway between 2^19 and 2^20 goes down
    {786433, 1048576},
    {1610612736, 1073741824}, // halfway between 2^30 and 2^31 goes down
    {1610612737, 2147483648u},
    {2147483649u, 2147483648u}, // above 2^31 the upper choice is 2^31
    {4294967295u, 2147483648u},
};

TEST(CacheSize, RoundsToNearestPowerOfTwoWithNotice) {
    for (const rounding_case &c : ROUNDING_CASES) {
        int changed = -1;
        uint32_t got = 0;
        std::string out = capture([&] { got = cachesizepowerof2(c.request, &changed); });
        EXPECT_EQ(got, c.chosen) << c.request;
        EXPECT_EQ(changed, 1) << c.request;
        EXPECT_EQ(out, "Eval cache size is not a power of two; " + std::to_string(c.chosen) +
                           " is near your request and it is a power of two\n")
            << c.request;
    }
}

TEST(CacheSize, PowersOfTwoAndZeroStaySilently) {
    for (uint32_t n : {0u, 1u, 2u, 4u, 1024u, 1048576u, 2147483648u}) {
        int changed = -1;
        uint32_t got = 1;
        std::string out = capture([&] { got = cachesizepowerof2(n, &changed); });
        EXPECT_EQ(got, n);
        EXPECT_EQ(changed, 0) << n;
        EXPECT_EQ(out, "") << n;
    }
}

} // namespace
