// The labelled-EPD reader and writer of the tools, and the FEN written from a position.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/support.h"
#include "tools/epd.h"

namespace {

// An input line with what parseepd must make of it. fen is the text before c9, kept as written
// with its four to six fields, and result is White's score.
struct good_case {
    const char *line;
    const char *fen;
    double result;
};
// Later tests use entries 0 and 2 by index, so new cases belong at the end. The last entry has
// extra blanks and a carriage return, which must not reach the FEN.
const good_case good_lines[] = {
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\";", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1.0},
    {"4k3/8/8/8/8/8/4P3/4K3 b - - c9 \"0-1\";", "4k3/8/8/8/8/8/4P3/4K3 b - -", 0.0},
    {"r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1 c9 \"1/2-1/2\";",
     "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1", 0.5},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9  \"1-0\" ;\r", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1.0},
};

TEST(EpdReader, ReadsTheFenAndEachResult) {
    for (const good_case &c : good_lines) {
        epd_record rec;
        const char *reason = nullptr;
        ASSERT_TRUE(parseepd(c.line, &rec, &reason)) << c.line << ": " << reason;
        EXPECT_EQ(rec.fen, c.fen);
        EXPECT_EQ(rec.result, c.result) << c.line;
    }
}

// reason is a fragment to be found in the parser's message, so the rest of the wording may change
// without breaking the test.
struct bad_case {
    std::string line;
    const char *reason;
};
// The three "eight ranks" cases fail in different ways: one has seven ranks, one ends in 4K4,
// which makes 4 + 1 + 4 = 9 files, and one holds the unknown piece X. Entries 1 and 6 are used by
// index further down.
const std::vector<bad_case> bad_lines = {
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "no c9 result"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-1\";", "the result is not"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 1-0;", "the result is not"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"", "not closed by ;"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; c0 x;", "text after the result"},
    {"4k3/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\";", "eight ranks"},
    {"4k3/8/8/8/8/8/4P3/4K4 w - - 0 1 c9 \"1-0\";", "eight ranks"},
    {"4k3/8/8/8/8/8/4X3/4K3 w - - 0 1 c9 \"1-0\";", "eight ranks"},
    {"4k3/8/8/8/8/8/4P3/4K3 x - - 0 1 c9 \"1-0\";", "side to move"},
    {"4k3/8/8/8/8/8/4P3/4K3 w KX - 0 1 c9 \"1-0\";", "castling"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - e4 0 1 c9 \"1-0\";", "en-passant"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - x 1 c9 \"1-0\";", "move counter"},
    {"4k3/8/8/8/8/8/4P3/4K3 w c9 \"1-0\";", "4 to 6 fields"},
    {" c9 \"1-0\";", "4 to 6 fields"},
    {std::string(300, 'p') + " c9 \"1-0\";", "line too long"},
};

// The line is refused with a reason that holds the expected text.
void expectrejected(const bad_case &c) {
    epd_record rec;
    const char *reason = nullptr;
    EXPECT_FALSE(parseepd(c.line.c_str(), &rec, &reason)) << c.line;
    // In a helper, ASSERT returns from the helper alone, so the calling loop goes on to the next
    // bad line. It also keeps the std::string below from being built from a null pointer.
    ASSERT_NE(reason, nullptr) << c.line;
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos)
        << c.line << " gave: " << reason;
}

TEST(EpdReader, RejectsMalformedLinesWithTheReason) {
    for (const bad_case &c : bad_lines) expectrejected(c);
}

// The optional tells a line without an evaluation from one whose evaluation is 0.
struct ce_case {
    const char *line;
    std::optional<int> ce;
};
// A plus sign and loose blanks are accepted, and 30000 is the largest value allowed, since 30001
// is refused among the bad lines below.
const ce_case ce_lines[] = {
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\";", std::nullopt},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 35;", 35},
    {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1 c9 \"0-1\"; ce -2000;", -2000},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1/2-1/2\";  ce  +7 ; \r", 7},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 30000;", 30000},
};

TEST(EpdReader, ReadsTheCeEvaluationWhenGiven) {
    for (const ce_case &c : ce_lines) {
        epd_record rec;
        const char *reason = nullptr;
        ASSERT_TRUE(parseepd(c.line, &rec, &reason)) << c.line << ": " << reason;
        EXPECT_EQ(rec.ce, c.ce) << c.line;
        // The evaluation must be split off and not left in the FEN text.
        EXPECT_EQ(rec.fen.find("ce"), std::string::npos) << c.line;
    }
}

// The twenty-digit number does not fit in 64 bits, yet it must be reported as out of range and not
// as a non-integer.
const bad_case bad_ce_lines[] = {
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce;", "the ce value is not an integer"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce x;", "the ce value is not an integer"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 1.5;", "the ce value is not an integer"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 12x;", "the ce value is not an integer"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 30001;", "out of range"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce -99999999999999999999;", "out of range"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 12", "not closed by ;"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; ce 12; ce 13;", "text after the ce value"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1-0\"; cee 12;", "text after the result"},
};

TEST(EpdReader, RejectsMalformedCeEvaluationsWithTheReason) {
    for (const bad_case &c : bad_ce_lines) expectrejected(c);
}

// Reads text through a temporary file; the messages written to the error stream come back.
std::string readtext(const std::string &text, std::vector<epd_record> *out, size_t *rejected) {
    const std::string dir = make_tempdir();
    write_file(dir + "/in.epd", text);
    FILE *in = fopen((dir + "/in.epd").c_str(), "r");
    FILE *err = fopen((dir + "/err").c_str(), "w+");
    *rejected = readepd(in, "in.epd", out, err);
    fclose(in);
    // Closing flushes the buffered messages to disk, so this has to come before the file is read
    // back.
    fclose(err);
    return read_file(dir + "/err");
}

TEST(EpdReader, ReportsEachMalformedLineByNumberAndKeepsTheRest) {
    const std::string text = std::string(good_lines[0].line) + "\n\n" + bad_lines[1].line + "\n" +
                             good_lines[2].line + "\n" + std::string("x\0y", 3) + "\n" +
                             bad_lines[6].line;
    std::vector<epd_record> records;
    size_t rejected = 0;
    const std::string err = readtext(text, &records, &rejected);
    EXPECT_EQ(rejected, 3u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].result, 0.5);
    EXPECT_NE(err.find("in.epd:3: the result is not"), std::string::npos) << err;
    EXPECT_NE(err.find("in.epd:5: a NUL byte"), std::string::npos) << err;
    EXPECT_NE(err.find("in.epd:6: the piece placement"), std::string::npos) << err;
}

TEST(EpdReader, RejectsALineWithoutCeWhenOneIsNeeded) {
    const std::string dir = make_tempdir();
    write_file(dir + "/in.epd", std::string(ce_lines[0].line) + "\n" + ce_lines[1].line + "\n");
    FILE *in = fopen((dir + "/in.epd").c_str(), "r");
    FILE *err = fopen((dir + "/err").c_str(), "w+");
    std::vector<epd_record> records;
    // The final true makes the evaluation compulsory, so the first line, valid elsewhere, is
    // rejected and only the one with 35 is kept.
    EXPECT_EQ(readepd(in, "in.epd", &records, err, true), 1u);
    fclose(in);
    fclose(err);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ce, 35);
    EXPECT_EQ(read_file(dir + "/err"), "in.epd:1: no ce evaluation\n");
}

TEST(EpdReader, SurvivesRandomBytesAndOverlongLines) {
    std::mt19937 rng(13);
    std::string text;
    // About one byte in four is a newline, so the bytes form many short lines and not one long
    // one.
    for (int i = 0; i < 20000; ++i) text += char(rng() % 4 == 0 ? '\n' : rng() % 256);
    text += std::string(100000, 'k') + "\n";
    std::vector<epd_record> records;
    size_t rejected = 0;
    readtext(text, &records, &rejected);
    // The exact number depends on the random bytes. The test is mainly that the reader gets
    // through them and the long line.
    EXPECT_GT(rejected, 0u);
}

TEST(EpdWriter, WritesRecordsTheReaderReadsBack) {
    const std::string dir = make_tempdir();
    FILE *f = fopen((dir + "/out.epd").c_str(), "w");
    // These three values are exact in binary, so they can be compared for equality after the round
    // trip.
    const double results[] = {1.0, 0.5, 0.0};
    // Called without an evaluation, writeepd ends the line after the result and writes no ce
    // field.
    for (double r : results) writeepd(f, good_lines[2].fen, r);
    fclose(f);
    const std::string text = read_file(dir + "/out.epd");
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1 c9 \"1-0\";");
    std::vector<epd_record> records;
    f = fopen((dir + "/out.epd").c_str(), "r");
    EXPECT_EQ(readepd(f, "out.epd", &records, stderr), 0u);
    fclose(f);
    ASSERT_EQ(records.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[size_t(i)].fen, good_lines[2].fen);
        EXPECT_EQ(records[size_t(i)].result, results[i]);
    }
}

TEST(EpdWriter, WritesTheCeAfterTheResult) {
    const std::string dir = make_tempdir();
    FILE *f = fopen((dir + "/out.epd").c_str(), "w");
    writeepd(f, good_lines[0].fen, 0.5, -41);
    fclose(f);
    const std::string text = read_file(dir + "/out.epd");
    EXPECT_EQ(text, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 c9 \"1/2-1/2\"; ce -41;\n");
    epd_record rec;
    const char *reason = nullptr;
    // The last character is dropped because parseepd takes a single line without its newline.
    ASSERT_TRUE(parseepd(text.substr(0, text.size() - 1).c_str(), &rec, &reason)) << reason;
    EXPECT_EQ(rec.ce, -41);
    EXPECT_EQ(rec.result, 0.5);
}

TEST(PositionFen, WritesTheFenThePositionWasSetFrom) {
    engine_setup();
    const char *const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/8/8/8/3pP3/8/8/R3K2R b KQkq e3 0 1",
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
        "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
        "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char *fen : fens) {
        setup_position(fen);
        EXPECT_EQ(positionfen(), fen);
    }
}

} // namespace
