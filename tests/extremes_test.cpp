// Every option key at its minimum and at its maximum, searched, and values past the 32-bit range
// held to the bounds first: under UndefinedBehaviorSanitizer no arithmetic may overflow there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "core/options.h"
#include "eval/eval.h"
#include "position/position.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "shell/shell.h"
#include "support/support.h"
#include "support/text.h"
#include "testmode/bench.h"
#include "testmode/testmode.h"

namespace {

// Every piece with castling and captures in the air, passed pawns racing in an ending, and a
// side already mated (a root whose every window fails low).
const char *const POSITIONS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
};
constexpr int DEPTH = 4;
// A quiet middlegame for the GUI's session.
const char *const MIDDLE_GAME = "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10";

// Texts an option file or a GUI may give for a number: the ends of the 32-bit range, one past
// each, and numbers of more digits than any integer type holds.
const char *const EXTREME_TEXTS[] = {"2147483647",           "-2147483648",
                                     "2147483648",           "-2147483649",
                                     "99999999999999999999", "-99999999999999999999"};

std::string shippedtext() {
    return read_file(std::string(ORVAN_SOURCE_DIR) + "/option.ini");
}

// The shipped options, with small tables: the arithmetic is under test, not the memory.
class Extremes : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_setup(shippedtext().c_str());
        cfg::transposition_tables_size = 1;
        cfg::evaluation_cache_size = 1 << 16;
        cfg::pawn_cache_size = 1 << 12;
        alloctables();
    }
    void TearDown() override { freetables(); }

    // Reads ini as option.ini lines (each value held to its key's bounds) and derives what
    // follows from the evaluation parameters, as a GUI's change does.
    static void readini(const std::string &ini) {
        FILE *f = tmpfile();
        fputs(ini.c_str(), f);
        rewind(f);
        readoptions(f);
        fclose(f);
        deriveevaluation();
        scalemobility();
    }
    static std::string keyline(const option_entry &o, const std::string &value) {
        return std::string("[") + o.section + "]\n" + o.name + "=" + value + "\n";
    }
    // Thinks on every position to DEPTH; each thinking must finish it, unless the strength
    // limit ended it at its rating's node count (every weight at its maximum searches wide).
    static void searchall() {
        strength_profile limit;
        const bool limited = strengthlimit(&limit);
        for (const char *fen : POSITIONS) {
            SCOPED_TRACE(fen);
            setfixeddepth(fen, DEPTH);
            think(SILENT_OUTPUT, 0);
            if (!limited || searcher.nodes < limit.nodes) { EXPECT_EQ(searcher.last_depth, DEPTH); }
        }
    }
};

// Keys that only size the tables or start the threads are set too: the search keeps the tables
// it has, and their allocation at the bounds is the start-up tests' part.
TEST_F(Extremes, EachKeyAtEachBoundSearches) {
    for (const option_entry &o : option_registry) {
        SCOPED_TRACE(o.name);
        for (const char *text : {"-2147483648", "2147483647"}) {
            SCOPED_TRACE(text);
            readini(keyline(o, text));
            EXPECT_EQ(optionvalue(o), text[0] == '-' ? o.min : o.max);
            searchall();
        }
        readini(keyline(o, std::to_string(o.def)));
    }
}

// Every key at its bound at once: the largest sums the evaluation can make.
TEST_F(Extremes, AllKeysAtOneBoundSearch) {
    for (const char *text : {"-2147483648", "2147483647"}) {
        SCOPED_TRACE(text);
        std::string ini;
        for (const char *section : {"General", "Search", "Evaluation"}) {
            ini += std::string("[") + section + "]\n";
            for (const option_entry &o : option_registry)
                if (!strcmp(o.section, section)) ini += std::string(o.name) + "=" + text + "\n";
        }
        readini(ini);
        for (const option_entry &o : option_registry)
            EXPECT_EQ(optionvalue(o), text[0] == '-' ? o.min : o.max) << o.name;
        searchall();
    }
}

// option.ini keeps the low 32 bits of a number (a switch its low byte), as the engine always
// has; whatever that leaves is then held to the key's bounds.
TEST_F(Extremes, OptionFileNumbersPastTheRangeAreHeldToTheBounds) {
    for (const option_entry &o : option_registry)
        for (const char *text : EXTREME_TEXTS) {
            readini(keyline(o, text));
            const int32_t v = optionvalue(o);
            EXPECT_TRUE(v >= o.min && v <= o.max) << o.name << "=" << text << " reads " << v;
        }
}

// Through UCI: every spin the GUI may set is given each extreme text, held to its bound with a
// line saying so (a number past 64 bits reads as the nearest one that fits) and searched there.
// The session ends with the input, which the driver takes as quit once every line is handled.
TEST(ExtremesThroughUci, EverySpinPastTheRangeIsHeldAndSearched) {
    std::string input = "uci\nposition fen " + std::string(MIDDLE_GAME) + "\n";
    std::vector<std::string> held;
    int searches = 0;
    for (const option_entry &o : option_registry) {
        if (!guioption(o) || o.type != option_type::spin) continue;
        for (const bool above : {true, false}) {
            for (const char *text : EXTREME_TEXTS) {
                const long long v = strtoll(text, nullptr, 10);
                if ((v > 0) != above) continue;
                input += "setoption name " + std::string(o.name) + " value " + text + "\n";
                const std::string bound = std::to_string(above ? o.max : o.min);
                held.push_back("info string " + std::string(o.name) + "=" + std::to_string(v) +
                               " is " + (above ? "above its maximum " : "below its minimum ") +
                               bound + "; using " + bound + ".");
            }
            input += "go depth 3\n";
            ++searches;
        }
        input += "setoption name " + std::string(o.name) + " value " + std::to_string(o.def) + "\n";
    }
    const std::string dir = engine_dir(shippedtext());
    const run_result r = run_binary(ORVAN_BIN, {}, dir, input, 300);
    remove_dir(dir);
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_EQ(count(r.out, "\nbestmove "), searches);
    std::vector<std::string> notes;
    const size_t ok = r.out.find("uciok\n");
    ASSERT_NE(ok, std::string::npos) << r.out;
    for (const std::string &l : lines_of(r.out.substr(ok)))
        if (l.compare(0, 12, "info string ") == 0) notes.push_back(l);
    EXPECT_EQ(notes, held);
}

} // namespace
