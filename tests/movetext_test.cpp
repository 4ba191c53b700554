// Coordinate move text: writing move words and reading input lines back into generated moves.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "position/current.h"
#include "position/position.h"
#include "shell/shell.h"
#include "support/support.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The file goes in counted from 0 and the rank as its own digit, so "e2" asks for square_at(4, 2).
// The name is not checked.
int sq(const char *name) {
    return square_at(name[0] - 'a', name[1] - '0');
}

// The tests share the engine's global pos, so each one that reads a line or asks for legal moves
// sets up its own board first.
class MoveText : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine_setup(TEST_OPTIONS);
        setpiecevalues(100, 325, 325, 500, 950);
    }
};

// A file is worth 1 and a rank 16, counted down from rank 8: a8 is 68, so e2 is 68 + 4 + 6 * 16 =
// 168 and h1 is 68 + 7 + 7 * 16 = 187.
TEST_F(MoveText, SquareNumbering) {
    EXPECT_EQ(sq("e2"), 168);
    EXPECT_EQ(sq("e4"), 136);
    EXPECT_EQ(sq("a8"), 68);
    EXPECT_EQ(sq("h1"), 187);
}

// The words are built by hand and movetext is given no position, so they need not be legal
// anywhere. The letter needs both the promotion flag and a piece that has one: QUEEN with 0x61
// ends in q, QUEEN with 0x21 does not.
TEST_F(MoveText, WritesMoveWords) {
    struct row {
        const char *from, *to;
        int flags, piece;
        const char *text;
    } rows[] = {
        {"e2", "e4", 0x30, WHITE_PAWN, "e2e4"},
        {"g1", "f3", 0x00, KNIGHT, "g1f3"},
        {"e1", "g1", 0x02, KING, "e1g1"},
        {"e8", "c8", 0x04, KING, "e8c8"},
        {"e5", "d6", 0x29, WHITE_PAWN, "e5d6"},
        {"a1", "h8", 0x01, BISHOP, "a1h8"},
        {"b7", "a8", 0x61, KNIGHT, "b7a8n"},
        {"b7", "b8", 0x60, BISHOP, "b7b8b"},
        {"b7", "b8", 0x60, ROOK, "b7b8r"},
        {"g2", "h1", 0x61, QUEEN, "g2h1q"},
        {"b7", "a8", 0x61, KING, "b7a8"}, // no letter for that code: nothing follows
        {"b7", "a8", 0x61, EMPTY, "b7a8"},
        {"b7", "a8", 0x21, QUEEN, "b7a8"}, // no promotion flag, no letter
    };
    for (const row &r : rows)
        EXPECT_STREQ(movetext(makemoveword(sq(r.from), sq(r.to), r.flags, r.piece)), r.text)
            << r.text;
}

// Feeds raw 32-bit values, with squares, flags and pieces that no generator would produce. Seven
// characters and the terminator make eight bytes. The fixed seed gives the same words in each run,
// and a failure prints the word in hex.
TEST_F(MoveText, AnyWordStaysInsideTheBuffer) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        const move m = rng();
        const char *t = movetext(m);
        ASSERT_LE(strlen(t), 7u) << std::hex << m;
    }
}

// Each row gives a board, a line and the exact move word it must become. A space or newline ends
// the move, so "e7e8 q" is read as a bare "e7e8", and that matches nothing: a promotion without
// its letter is not taken for a queen.
TEST_F(MoveText, ReadsInputLines) {
    struct row {
        const char *fen, *line;
        const char *from, *to; // null when nothing matches
        int flags, piece;
    } rows[] = {
        {START, "e2e4", "e2", "e4", 0x30, WHITE_PAWN},
        {START, "e2e4\n", "e2", "e4", 0x30, WHITE_PAWN},
        {START, "e2e4 and more", "e2", "e4", 0x30, WHITE_PAWN},
        // A move is its exact text: a promotion letter only on a promotion, nothing after it.
        {START, "e2e4q", nullptr, nullptr, 0, 0},
        {START, "e2e4junk", nullptr, nullptr, 0, 0},
        {START, "d2d4q", nullptr, nullptr, 0, 0},
        {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 b - - 0 1", "a7a8q", nullptr, nullptr, 0, 0},
        {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 b - - 0 1", "a7a8", "a7", "a8", 0x80, KING},
        {START, "e2e3", "e2", "e3", 0x20, WHITE_PAWN},
        {START, "g1f3", "g1", "f3", 0x00, KNIGHT},
        {START, "e2e5", nullptr, nullptr, 0, 0}, // not generated
        {START, "e7e5", nullptr, nullptr, 0, 0}, // Black's move
        {START, "g1e2", nullptr, nullptr, 0, 0}, // own piece there
        {START, "a0a1", nullptr, nullptr, 0, 0},
        {START, "h9h1", nullptr, nullptr, 0, 0},
        {START, "i2i4", nullptr, nullptr, 0, 0},
        {START, "E2E4", nullptr, nullptr, 0, 0},
        {START, "O-O", nullptr, nullptr, 0, 0},
        {START, "e1g1", nullptr, nullptr, 0, 0}, // f1 and g1 occupied
        {START, "e2", nullptr, nullptr, 0, 0},
        {START, "e2e", nullptr, nullptr, 0, 0},
        {START, "", nullptr, nullptr, 0, 0},
        {START, "quit", nullptr, nullptr, 0, 0},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", "e7", "e8", 0x60, QUEEN},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8r", "e7", "e8", 0x60, ROOK},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8b", "e7", "e8", 0x60, BISHOP},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", "e7", "e8", 0x60, KNIGHT},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8", nullptr, nullptr, 0, 0},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8Q", nullptr, nullptr, 0, 0},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8k", nullptr, nullptr, 0, 0},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8 q", nullptr, nullptr, 0, 0},
        {"k2r4/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8n", "e7", "d8", 0x61, KNIGHT},
        {"k7/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1q", "e2", "e1", 0x60, QUEEN},
        {"k7/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1", nullptr, nullptr, 0, 0},
        {"k7/8/8/8/8/8/4p3/K7 w - - 0 1", "e2e1q", nullptr, nullptr, 0, 0}, // not White's pawn
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1", "g1", 0x02, KING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "e1", "c1", 0x04, KING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", "e1", "f1", 0x80, KING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "e1g1", nullptr, nullptr, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8", "c8", 0x04, KING},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "c5d6", "c5", "d6", 0x29, WHITE_PAWN},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq - 0 1", "c5d6", nullptr, nullptr, 0, 0},
    };
    for (const row &r : rows) {
        // The line goes in brackets so that an empty one or a trailing newline shows up in a
        // failure message.
        SCOPED_TRACE(std::string(r.fen) + " [" + r.line + "]");
        ASSERT_EQ(setboard(pos, r.fen), 1);
        pos.hply = pos.fifty = 0;
        pos.ply = 3; // parsemove works at the root whatever the ply was
        // The move list of ply 0 starts at the bottom of the move stack. Without this, a start
        // left by an earlier test would be used.
        pos.first_move[0] = 0;
        // Zero stands for no move. A match is compared as a whole word, so a right pair of squares
        // with wrong flags or a wrong piece still fails.
        const move expected = r.from ? makemoveword(sq(r.from), sq(r.to), r.flags, r.piece) : 0;
        EXPECT_EQ(parsemove(pos, r.line), expected);
        // The ply was set to 3 above, so 0 here shows that parsemove put it back to the root.
        // Nothing is asked of the ply when no move matched.
        if (expected) { EXPECT_EQ(pos.ply, 0); }
    }
}

// Since each legal move must come back as its own word, this also proves that no two legal moves
// of a position share a text.
TEST_F(MoveText, EveryLegalMoveReadsBackAsItself) {
    // One placement appears in both modes, because its castles are written differently in each.
    // The Chess960 rows give castling rights by the rook's file, such as G for a rook on g1.
    const struct {
        const char *fen;
        bool chess960;
    } fens[] = {
        {START, false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},
        {"1r2k1r1/8/8/8/8/8/8/1RK3R1 w GBgb - 0 1", true},
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true},
    };
    for (const auto &[fen, chess960] : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setboard(pos, fen, chess960), 1);
        pos.ply = pos.hply = pos.fifty = 0;
        pos.first_move[0] = 0;
        const std::vector<move> legal = legalmoves();
        // An empty list would let the loop below pass without testing anything.
        ASSERT_FALSE(legal.empty());
        for (move m : legal) {
            // Held as a string of its own, so the later calls cannot change the text being
            // compared.
            const std::string text = movetext(m);
            // Castles are four characters in both modes, since a king taking its own rook is also
            // just two squares. Only a promotion adds a fifth.
            EXPECT_EQ(text.size(), (move_flags(m) & MF_PROMOTE) ? 5u : 4u) << text;
            EXPECT_EQ(parsemove(pos, text.c_str()), m) << text;
        }
    }
}

// A castle is the king's step to the g or c file in standard chess, and the king taking its own
// rook in Chess960; neither reads as the other's castle.
TEST_F(MoveText, CastlesAreTheKingsStepOrTheKingTakingItsRook) {
    // castle is the text that must give a castling move in this mode, other the text that must
    // not.
    const struct {
        const char *fen;
        bool chess960;
        const char *castle, *other;
    } rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", "e1h1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1c1", "e1a1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1h1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, "e8a8", "e8c8"},
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true, "g1h1", "g1g1"},
        // The king's step to g1 and its castle to g1 are two moves with two texts.
        {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", true, "f1h1", "f1g1"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.castle);
        ASSERT_EQ(setboard(pos, r.fen, r.chess960), 1);
        pos.ply = pos.hply = pos.fifty = 0;
        pos.first_move[0] = 0;
        const move m = parsemove(pos, r.castle);
        ASSERT_NE(m, 0u);
        EXPECT_NE(move_flags(m) & (MF_CASTLE_SHORT | MF_CASTLE_LONG), 0);
        // The text has to come back in the same mode's form, so movetext and parsemove are held to
        // one convention.
        EXPECT_STREQ(movetext(m), r.castle);
        const move other = parsemove(pos, r.other);
        // The other text may still be a legal move: f1g1 in the last row is a plain king step. In
        // the g1h1 row it is g1g1, no move at all. Both pass, as long as no castle comes out.
        EXPECT_TRUE(other == 0 || !(move_flags(other) & (MF_CASTLE_SHORT | MF_CASTLE_LONG)));
    }
}

TEST_F(MoveText, ArbitraryLinesAreSafe) {
    // A pawn on e7 ready to promote gives texts of five characters as well as the king's of four.
    ASSERT_EQ(setboard(pos, "k7/4P3/8/8/8/8/8/K7 w - - 0 1"), 1);
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
    std::mt19937 rng(777);
    // Letters and digits just off the board (i, 0, 9), wrong promotion letters (k, Q) and the
    // characters that end a word are mixed in with the valid ones.
    const char alphabet[] = "abcdefghi0123456789qrbnkQ -\n";
    for (int i = 0; i < 20000; ++i) {
        // The array starts as zeros and at most six characters are written, so the line is
        // terminated at any length, zero included.
        char line[8] = {};
        const int n = int(rng() % 7);
        // sizeof counts the closing zero of the alphabet, and the 1 taken off keeps it from being
        // drawn.
        for (int k = 0; k < n; ++k) line[k] = alphabet[rng() % (sizeof alphabet - 1)];
        const move m = parsemove(pos, line);
        if (!m) continue;
        // Whatever matched is a generated move whose text is the line's first word.
        const size_t len = strlen(movetext(m));
        ASSERT_EQ(strncmp(movetext(m), line, len), 0) << line;
        // The prefix test alone would accept a longer word such as "e7e8qq", so the character
        // after the match must end the word. With at most seven characters of text, the index
        // stays inside the eight bytes.
        ASSERT_TRUE(line[len] == '\0' || line[len] == ' ' || line[len] == '\n') << line;
    }
}

// moveword sees no board and judges the form alone. "e2e5" and "d2d4q" have the form of a move
// although parsemove finds neither in the starting position, while a capital, a hyphen, a leading
// space or a sixth character breaks the form.
TEST_F(MoveText, AMoveWordIsTwoSquaresAndPerhapsAPromotionLetter) {
    struct row {
        const char *line;
        int form;
    } rows[] = {
        {"e2e4", 1},   {"a1h8", 1},   {"e7e8q", 1}, {"e7e8n", 1},    {"d2d4q", 1},   {"e2e4 x", 1},
        {"e2e4\n", 1}, {"e2e4\r", 1}, {"e2e5", 1},  {"e2e4junk", 0}, {"e7e5xyz", 0}, {"e7e8Q", 0},
        {"e7e8k", 0},  {"e2e9", 0},   {"e0e4", 0},  {"i2i4", 0},     {"E2E4", 0},    {"e2e", 0},
        {"", 0},       {"O-O", 0},    {"e2-e4", 0}, {"e2e4qq", 0},   {" e2e4", 0},
    };
    for (const row &r : rows) EXPECT_EQ(moveword(r.line), r.form) << "[" << r.line << "]";
}

} // namespace
