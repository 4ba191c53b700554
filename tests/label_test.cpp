// The referee labeller: scores read from UCI lines, and orvan-label against a fake UCI engine.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/support.h"
#include "tools/epd.h"
#include "tools/referee.h"

namespace {

struct score_case {
    const char *line;
    bool scored;
    int cp; // the side to move's, capped
};
// The rows fix the edges: mate 0 counts as being mated, a number too long for any integer is
// capped by its sign, and digits followed by letters are no score. "info" must be a whole word,
// and what follows "info string" is ignored.
const score_case score_lines[] = {
    {"info depth 7 seldepth 9 multipv 1 score cp 35 nodes 4000 pv e2e4", true, 35},
    {"info depth 7 score cp -120 lowerbound nodes 9", true, -120},
    {"info depth 9 score mate 3 pv d1h5", true, REFEREE_SCORE_CAP},
    {"info depth 9 score mate -2", true, -REFEREE_SCORE_CAP},
    {"info depth 1 score mate 0", true, -REFEREE_SCORE_CAP},
    {"info depth 20 score cp 7500", true, REFEREE_SCORE_CAP},
    {"info depth 20 score cp -99999999999999999999999", true, -REFEREE_SCORE_CAP},
    {"info depth 7 nodes 4000 pv e2e4", false, 0},
    {"info string score cp 5", false, 0},
    {"info score cp", false, 0},
    {"info score cp 12abc", false, 0},
    {"info score wdl 500 400 100", false, 0},
    {"information score cp 5", false, 0},
    {"bestmove e2e4", false, 0},
    {"", false, 0},
};

TEST(RefereeScore, ReadsCentipawnsAndCapsMatesAndIgnoresOtherLines) {
    for (const score_case &c : score_lines) {
        int cp = 0;
        EXPECT_EQ(parsescore(c.line, &cp), c.scored) << c.line;
        // cp is compared only for scored lines, so nothing is demanded of it when parsescore
        // returns false.
        if (c.scored) { EXPECT_EQ(cp, c.cp) << c.line; }
    }
}

// A fake UCI engine. Its score is the FEN's move number in centipawns; a halfmove clock of 1
// makes it a mate for the side to move, 2 a mate against it. go_action replaces the search.
const char *const FAKE_SEARCH =
    "case $clock in\n"
    "    1) score='mate 3' ;;\n"
    "    2) score='mate -2' ;;\n"
    "    *) score=\"cp $number\" ;;\n"
    "    esac\n"
    "    echo 'info depth 1 score cp 12abc'\n"
    "    echo 'info string score cp 999'\n"
    "    echo 'info depth 1 score cp 1 nodes 5'\n"
    "    echo \"info depth 2 seldepth 3 score $score nodes 9 pv e2e4\"\n"
    "    echo 'bestmove e2e4'";

// Writes a shell script that answers UCI commands until quit or the end of its input. For
// "position fen BOARD w - - 0 37" the words after the command become $1 to $7, so $6 is the
// halfmove clock, 0, and $7 the move number, 37. go_action is pasted into the script as shell text
// and may use both.
std::string fakeengine(const std::string &dir, const std::string &go_action) {
    const std::string path = dir + "/engine.sh";
    write_file(path, "#!/bin/sh\n"
                     "while read -r command rest; do\n"
                     "    case $command in\n"
                     "    uci) echo 'id name fake'; echo uciok ;;\n"
                     "    isready) echo readyok ;;\n"
                     "    position) set -- $rest; clock=$6; number=$7 ;;\n"
                     "    go)\n    " +
                         go_action +
                         " ;;\n"
                         "    quit) exit 0 ;;\n"
                         "    esac\n"
                         "done\n");
    // The script is started by its path, so it needs the execute bit.
    chmod(path.c_str(), 0755);
    return path;
}

struct position_case {
    const char *side;
    int clock, number;
    int ce; // White's view
};
// The engine speaks for the side to move, so Black's scores change sign: number 41 with Black to
// move gives -41. Clock 2 is a mate against the mover, which for Black is the positive cap. 5000
// centipawns goes past the cap on either side.
const position_case positions[] = {
    {"w", 0, 37, 37},
    {"b", 0, 41, -41},
    {"w", 1, 9, REFEREE_SCORE_CAP},
    {"b", 1, 9, -REFEREE_SCORE_CAP},
    {"w", 2, 9, -REFEREE_SCORE_CAP},
    {"b", 2, 9, REFEREE_SCORE_CAP},
    {"w", 0, 5000, REFEREE_SCORE_CAP},
    {"b", 0, 5000, -REFEREE_SCORE_CAP},
};

// Clock and number are the last two fields, the ones the fake engine turns into its score.
std::string fen(const char *side, int clock, int number) {
    return std::string("4k3/8/8/8/8/8/4P3/4K3 ") + side + " - - " + std::to_string(clock) + " " +
           std::to_string(number);
}

// The cases, then enough numbered positions to fill several of the tool's chunks.
constexpr int FILLER_POSITIONS = 700;
// Filler number n has move number n + 10 and the sides alternate, so neighbouring positions get
// different scores and a record out of place shows. The cases are draws and the filler White wins,
// both given in c9.
std::string input() {
    std::string text;
    for (const position_case &c : positions)
        text += fen(c.side, c.clock, c.number) + " c9 \"1/2-1/2\";\n";
    for (int n = 1; n <= FILLER_POSITIONS; ++n)
        text += fen(n % 2 ? "w" : "b", 0, n + 10) + " c9 \"1-0\";\n";
    return text;
}

// Runs orvan-label in dir on in.epd with the engine; its exit status and error stream.
struct label_result {
    int status;
    std::string err;
};
// The shell takes the tool's path as $0 and the options as "$@", so no argument is split again.
// Its error stream goes to a file, and exec makes the shell's exit status the tool's own.
label_result label(const std::string &dir, const std::string &engine, const std::string &workers) {
    const run_result r = run_binary("/bin/sh",
                                    {"-c", "exec \"$0\" \"$@\" 2>.stderr", ORVAN_LABEL_BIN,
                                     "--data", "in.epd", "--out", "out.epd", "--engine", engine,
                                     "--workers", workers, "--depth", "3", "--timeout", "1"},
                                    dir, "", 60);
    return {r.status, read_file(dir + "/.stderr")};
}

// The file must open and readepd must return 0, or the test fails. A function that returns a value
// cannot use ASSERT, hence the explicit return on a null file.
std::vector<epd_record> readback(const std::string &path) {
    std::vector<epd_record> records;
    FILE *f = fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return records;
    EXPECT_EQ(readepd(f, path.c_str(), &records, stderr, true), 0u);
    fclose(f);
    return records;
}

TEST(LabelBinary, ScoresFromWhitesViewWithMatesCappedInTheInputOrder) {
    const std::string dir = make_tempdir();
    write_file(dir + "/in.epd", input());
    const label_result r = label(dir, fakeengine(dir, FAKE_SEARCH), "1");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<epd_record> out = readback(dir + "/out.epd");
    const size_t cases = std::size(positions);
    ASSERT_EQ(out.size(), cases + FILLER_POSITIONS);
    for (size_t i = 0; i < cases; ++i) {
        EXPECT_EQ(out[i].fen, fen(positions[i].side, positions[i].clock, positions[i].number));
        EXPECT_EQ(out[i].ce, positions[i].ce) << out[i].fen;
        // The draw in c9 has to survive the labelling as a result of 0.5.
        EXPECT_EQ(out[i].result, 0.5);
    }
    // Odd numbers have White to move: n = 1 gives 11, while n = 2 is Black's and gives -12.
    for (int n = 1; n <= FILLER_POSITIONS; ++n)
        EXPECT_EQ(out[cases + size_t(n) - 1].ce, n % 2 ? n + 10 : -(n + 10));
}

TEST(LabelBinary, WritesTheSameFileOnAnyNumberOfWorkers) {
    const std::string dir = make_tempdir();
    write_file(dir + "/in.epd", input());
    const std::string engine = fakeengine(dir, FAKE_SEARCH);
    ASSERT_EQ(label(dir, engine, "1").status, 0);
    const std::string one = read_file(dir + "/out.epd");
    // The second run writes to the same name, so the first result was read into memory beforehand.
    ASSERT_EQ(label(dir, engine, "3").status, 0);
    EXPECT_EQ(read_file(dir + "/out.epd"), one);
}

struct failure_case {
    const char *name;
    const char *go_action; // what the engine does when asked to search
    const char *message;
};
// The message is the part after the engine's path. "hangs" uses exec so that the sleep takes over
// the script's process and leaves no child behind it; its limit of 1 s is the --timeout given by
// label.
const failure_case failures[] = {
    {"dies", "exit 1", "ended (its output closed)"},
    {"hangs", "exec sleep 600", "gave no answer within 1 s"},
    {"gives no score", "echo 'bestmove e2e4'", "ended its search without a score"},
};

// Each failure ends the run with one line naming the engine, why and where, and no output.
TEST(LabelBinary, AFailingEngineGivesOneErrorLineAndAFailedExit) {
    for (const failure_case &c : failures) {
        // A new directory for each case, so no out.epd from an earlier one can disturb the last
        // check.
        const std::string dir = make_tempdir();
        write_file(dir + "/in.epd", input());
        const std::string engine = fakeengine(dir, c.go_action);
        const label_result r = label(dir, engine, "2");
        EXPECT_EQ(r.status, 1) << c.name;
        const std::string expected = "orvan-label: engine " + engine + " " + c.message;
        // Searched for anywhere in the error text, since the place of the failure follows the
        // message.
        EXPECT_NE(r.err.find(expected), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(access((dir + "/out.epd").c_str(), F_OK), -1) << c.name;
    }
}

} // namespace
