// Rules of chess on the engine's one position: set-up, display, masks, attacks, generation,
// make/unmake.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "position/current.h"
#include "position/position.h"
#include "support/support.h"

namespace {

// Drives the engine's one shared position through set-up, generation, checks and moves, and
// compares what it then holds with hand-worked results. The position carries over from test to
// test, so a test that reads it sets its own record first, through set_quietly or set_960. From
// there the order is fixed: genmoves fills the list for the current ply, checkcondition records
// checks and pins, makemove plays or refuses a word, and unmakemove follows only a move that was
// made. Snapshots taken before and after such a round must be equal, which shows that nothing is
// left behind.
const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Castling is open on both wings for both sides and the men are spread over the board, so a
// refused record that had already cleared or overwritten part of the position would show up
// clearly against it.
const char *const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Files are counted from 0 but ranks from 1, so "e4" becomes square_at(4, 4) and "a1" becomes
// square_at(0, 1). The name is not checked: it must hold a lower-case file letter and a rank
// digit.
int sq(const char *name) {
    return square_at(name[0] - 'a', name[1] - '0');
}

// Joins the single-square masks with OR, so the order of the names does not matter and a repeated
// name changes nothing. An empty list gives 0.
uint64_t bits(std::initializer_list<const char *> names) {
    uint64_t b = 0;
    for (const char *n : names) b |= square_bit[sq(n)];
    return b;
}

// The position as piece placement and summaries, without slot numbers (which depend on history).
std::string placement() {
    std::string s;
    for (int k = 0; k < 64; ++k) {
        const cell &c = pos.board[square_of[k]];
        // The string is indexed by piece code: 0 is empty, 1 and 2 are the white and black pawn,
        // and 3 to 7 are knight, bishop, rook, queen and king. Masking with 7 keeps the index
        // inside the eight letters.
        const char letter = ".PpNBRQK"[c.piece & 7];
        // Pawns have a code for each colour, so their letter already tells the side. The other
        // codes are shared by both colours, and adding 32 turns the ASCII capital into its small
        // letter for Black, as in 'N' to 'n'.
        s += c.color == BLACK && c.piece > BLACK_PAWN ? char(letter + 32) : letter;
    }
    char buf[200];
    // The key, occupancy, pawn sets and material are kept up to date move by move, so printing
    // them next to the board lets a string comparison catch a summary that has drifted from the
    // pieces. The fifty-move and ply counters are left out, because a played line and a fresh
    // record differ there.
    snprintf(
        buf, sizeof buf,
        " side %d ep %d castle %d castled %d key %016llx occ %llx %llx pawns %llx %llx mat %d %d",
        pos.side, pos.ep, pos.castle, pos.castled, (unsigned long long)pos.hash_key,
        (unsigned long long)pos.occupied[0], (unsigned long long)pos.occupied[1],
        (unsigned long long)pos.pawns[0], (unsigned long long)pos.pawns[1], pos.material[0],
        pos.material[1]);
    s += buf;
    // All eight codes are written for both colours, so a man counted under the wrong code makes
    // two strings differ even where the material totals agree.
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 8; ++p) {
            s += ' ';
            s += std::to_string(pos.piece_count[c][p]);
        }
    return s;
}

// Returns what setboard returned, 1 for accepted and 0 for refused, and hands the printed text to
// out when the caller wants it. Without out the text is swallowed, so a test that expects silence
// has to ask for it.
int set_quietly(const char *fen, std::string *out = nullptr, bool chess960 = false) {
    int r = 0;
    std::string text = capture([&] { r = setboard(pos, fen, chess960); });
    if (out) *out = text;
    // An accepted record starts a fresh game at the root: generation writes from entry 0 of the
    // move stack and the counters begin at zero. The fifty count is therefore 0 whatever the
    // record says, and a test that needs another value sets it by hand. After a refusal nothing is
    // touched, so the old position can still be compared.
    if (r) pos.ply = pos.hply = pos.fifty = 0, pos.first_move[0] = 0;
    return r;
}

std::string text_of(move m) {
    // Indexed by piece code minus one: knight 3 gives 'n' at index 2 and queen 6 gives 'q' at
    // index 5. The two leading blanks stand in for the pawn codes.
    static const char letters[] = "  nbrq";
    std::string t;
    // Plain from and to squares. For a Chess960 castle the word's target is the rook's square, so
    // a king on g1 castling with the rook on h1 reads "g1h1".
    for (int s : {move_from(m), move_to(m)}) {
        t += char('a' + file_of(s));
        t += char('0' + rank_of(s));
    }
    // In a promotion word the piece field holds the new piece, not the pawn. The range test keeps
    // the index inside letters for a word whose piece field is something else.
    if ((move_flags(m) & MF_PROMOTE) && move_piece(m) >= KNIGHT && move_piece(m) <= QUEEN)
        t += letters[move_piece(m) - 1];
    return t;
}

// The generated move of the current position named by coordinate text, or 0.
move generated(const char *text) {
    // Generates afresh on each call, so the text is matched against the position as it stands now
    // and not against a list left by an earlier one. The list for the current ply is overwritten.
    genmoves(pos);
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        if (text_of(pos.move_stack[i].m) == text) return pos.move_stack[i].m;
    // A zero word serves as "not found" because its two squares are both 0, which lies outside the
    // board, so no generated move can equal it.
    return 0;
}

// Plays the named move with the full protocol: 1 made, 0 refused, -1 not generated.
int play(const char *text) {
    const move m = generated(text);
    if (!m) return -1;
    // Records the checks and pins of the position before the move is tried. It has to come before
    // makemove and must describe this same position; a record from an earlier position would
    // answer for the wrong king or the wrong lines.
    checkcondition(pos);
    return makemove(pos, m);
}

// The record set up as Chess960 reads it.
int set_960(const char *fen, std::string *out = nullptr) {
    return set_quietly(fen, out, true);
}

// Returns a copy, so a list kept by a test survives a later genmoves or gencaptures that refills
// the same stretch of the move stack. The end is read from first_move[ply + 1], which the
// generator sets, so one of the two must have run at this ply.
std::vector<move_entry> moves_at_ply() {
    return std::vector<move_entry>(pos.move_stack + pos.first_move[pos.ply],
                                   pos.move_stack + pos.first_move[pos.ply + 1]);
}

class Rules : public ::testing::Test {
  protected:
    // The rules tests fix their own piece values: orders and totals below are written for them.
    static void SetUpTestSuite() {
        // Runs once for the whole suite and not before each test, so a test that changes the piece
        // values has to put them back itself.
        engine_setup(TEST_OPTIONS);
        // The values are in the order pawn, knight, bishop, rook, queen. Knight and bishop are
        // equal on purpose for the tests below: minor pieces then keep board order in the piece
        // list, and promotions to either score the same.
        setpiecevalues(100, 325, 325, 500, 950);
    }
};

// ---- set-up
// ---------------------------------------------------------------------------------------

TEST_F(Rules, StartPositionLayout) {
    std::string out;
    ASSERT_EQ(set_quietly(START, &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_EQ(pos.xside, BLACK);
    EXPECT_EQ(pos.castle, 15);
    EXPECT_EQ(pos.castled, 0);
    EXPECT_EQ(pos.ep, 0);

    // Empty and outside cells both carry slot 16, one past the last real slot 15, so neither can
    // be taken for an entry of a piece list. They differ in piece and colour: NEUTRAL for an empty
    // square, 255 for one off the board.
    const cell e1 = pos.board[E1], e4 = pos.board[sq("e4")], outside = pos.board[0];
    EXPECT_EQ(e1.piece, KING);
    EXPECT_EQ(e1.slot, 0);
    EXPECT_EQ(e1.color, WHITE);
    EXPECT_EQ(e4.piece, EMPTY);
    EXPECT_EQ(e4.slot, 16);
    EXPECT_EQ(e4.color, NEUTRAL);
    EXPECT_EQ(outside.piece, OFFBOARD);
    EXPECT_EQ(outside.slot, 16);
    EXPECT_EQ(outside.color, 255);

    // King, queen, rooks, minor pieces in board order, then the pawns.
    const char *white[16] = {"e1", "d1", "a1", "h1", "b1", "c1", "f1", "g1",
                             "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"};
    // The slots follow falling piece value after the king: queen 950, rooks 500, the 325 minors
    // together, pawns 100. Equal values stay in board order, which gives knight, bishop, bishop,
    // knight and not the two knights first.
    const char *black[16] = {"e8", "d8", "a8", "h8", "b8", "c8", "f8", "g8",
                             "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7"};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(pos.piece_list[WHITE][k].square, sq(white[k])) << "white slot " << k;
        EXPECT_EQ(pos.piece_list[BLACK][k].square, sq(black[k])) << "black slot " << k;
        EXPECT_EQ(pos.piece_list[WHITE][k].alive, 1);
        EXPECT_EQ(pos.piece_list[BLACK][k].alive, 1);
        // The link has to hold both ways: the list entry names the square and the square names the
        // slot. A capture or move that updated only one of them would leave the other pointing at
        // the wrong man.
        EXPECT_EQ(pos.board[sq(white[k])].slot, k);
        EXPECT_EQ(pos.board[sq(black[k])].slot, k);
    }
    // Seven pieces and the king fill slots 0 to 7, so the pawns start at slot 8.
    EXPECT_EQ(pos.first_pawn[WHITE], 8);
    EXPECT_EQ(pos.first_pawn[BLACK], 8);

    // Bit 0 is h1 and bit 7 is a1, and each rank adds eight. White's two ranks are therefore the
    // low 16 bits and its pawns the second byte, while Black's men fill the top 16.
    EXPECT_EQ(pos.occupied[WHITE], 0x000000000000FFFFULL);
    EXPECT_EQ(pos.occupied[BLACK], 0xFFFF000000000000ULL);
    EXPECT_EQ(pos.pawns[WHITE], 0x000000000000FF00ULL);
    EXPECT_EQ(pos.pawns[BLACK], 0x00FF000000000000ULL);

    // The king counts as 2000. In full it is 2000 + 800 + 650 + 650 + 1000 + 950 = 6050 for each
    // side.
    EXPECT_EQ(pos.material[WHITE], 2000 + 8 * 100 + 2 * 325 + 2 * 325 + 2 * 500 + 950);
    EXPECT_EQ(pos.material[BLACK], pos.material[WHITE]);
    // Indexed by piece code, so the eight pawns stand under index 1 for White and index 2 for
    // Black, and index 0, the empty code, stays 0. The memcmp length of 8 is the number of codes,
    // each count being one byte.
    const int8_t wc[8] = {0, 8, 0, 2, 2, 2, 1, 1}, bc[8] = {0, 0, 8, 2, 2, 2, 1, 1};
    EXPECT_EQ(memcmp(pos.piece_count[WHITE], wc, 8), 0);
    EXPECT_EQ(memcmp(pos.piece_count[BLACK], bc, 8), 0);
    // The phase is worked out on request, so it is computed here before it is read.
    computephase(pos);
    EXPECT_EQ(pos.phase[WHITE], 7);
    EXPECT_EQ(pos.phase[BLACK], 7);
    EXPECT_TRUE(positionconsistent(pos));
}

TEST_F(Rules, ZeroPieceValuesKeepBoardOrder) {
    setpiecevalues(0, 0, 0, 0, 0);
    // setpiecevalues takes five values and none for the king, so the king's is cleared separately.
    // Otherwise the material totals expected below would hold the king's value and not 0.
    piece_value[KING] = 0;
    ASSERT_EQ(set_quietly(START), 1);
    // With all values equal only the king keeps a special place, and the rest follow the board
    // from rank 8 down to rank 1, files a to h. For White that puts the pawns on rank 2 ahead of
    // the pieces on rank 1.
    const char *white[16] = {"e1", "a2", "b2", "c2", "d2", "e2", "f2", "g2",
                             "h2", "a1", "b1", "c1", "d1", "f1", "g1", "h1"};
    const char *black[16] = {"e8", "a8", "b8", "c8", "d8", "f8", "g8", "h8",
                             "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7"};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(pos.piece_list[WHITE][k].square, sq(white[k])) << "white slot " << k;
        EXPECT_EQ(pos.piece_list[BLACK][k].square, sq(black[k])) << "black slot " << k;
    }
    // The first pawn's slot depends on the sorting and is not a fixed border. White's a2 pawn
    // comes right after the king in slot 1, while Black's seven pieces on rank 8 come first and
    // leave a7 in slot 8.
    EXPECT_EQ(pos.first_pawn[WHITE], 1);
    EXPECT_EQ(pos.first_pawn[BLACK], 8);
    EXPECT_EQ(pos.material[WHITE], 0);
    EXPECT_EQ(pos.material[BLACK], 0);
    EXPECT_TRUE(positionconsistent(pos));
    // Puts back the values the other tests in the suite count on, since the fixture sets them only
    // once.
    setpiecevalues(100, 325, 325, 500, 950);
}

TEST_F(Rules, KingFilesGiveCastledBits) {
    // The castled bits are 1 and 2 for White short and long, 4 and 8 for Black short and long. A
    // record does not say whether a king has castled, so set-up reads it from the king's file: a,
    // c and d count as long here, g and h as short, and e as neither. The rank plays no part: in
    // the first row Black's king stands on h1 and still gets 4.
    struct row {
        const char *fen;
        int castled;
    } rows[] = {
        {"8/8/8/8/8/8/8/K6k w - -", 2 + 4},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0},
        {"2k5/8/8/8/8/8/8/6K1 b - -", 1 + 8},
        {"7k/8/8/8/8/8/8/3K4 w - -", 2 + 4},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        ASSERT_EQ(set_quietly(r.fen), 1);
        EXPECT_EQ(pos.castled, r.castled);
        EXPECT_EQ(pos.castle, 0);
        // Without pawns the first pawn slot is 16, one past the end of the list, so a loop from it
        // to the end does nothing.
        EXPECT_EQ(pos.first_pawn[WHITE], 16);
        EXPECT_EQ(pos.first_pawn[BLACK], 16);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(pos.piece_list[c][0].alive, 1);
            // Slots with no man must be marked dead, including those a fuller position filled
            // earlier, because the lists are reused from one record to the next.
            for (int k = 1; k < 16; ++k) EXPECT_EQ(pos.piece_list[c][k].alive, 0);
        }
        EXPECT_TRUE(positionconsistent(pos));
    }
}

TEST_F(Rules, SetupMessages) {
    // Each row gives a record with one or more flawed fields that set-up still accepts, the exact
    // text it prints and the state it settles on. The texts come in field order: colour, castling,
    // en passant. The rights bits are 1 for K, 2 for Q, 4 for k and 8 for q, so KQ-q keeps 1 + 2 +
    // 8 = 11 once the dash has been reported and passed over. In the en passant field, i3 prints
    // two lines, one for its file and one for a rank that does not suit White to move, while i4
    // prints only the first.
    struct row {
        const char *fen, *out;
        int side, castle, ep;
    } rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
         "Bad color in FEN/EPD record.  Choosing white as default.\n", WHITE, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ-q - 0 1",
         "Non king/queen symbol (-)=45 in castle rights.\n", WHITE, 11, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kx - 0 1",
         "Non king/queen symbol (x)=120 in castle rights.\n", WHITE, 1, 0},
        // A rank-3 square with White to move cannot follow a double step: reported and dropped.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", "Bad en passant square\n",
         WHITE, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3 0 1",
         "Bad en passant square\nBad en passant square\n", WHITE, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i4 0 1", "Bad en passant square\n",
         WHITE, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", "", WHITE, 15, 0},
        {"rnbqkbnr/pppp1ppp/8/8/4p3/8/PPPPPPPP/RNBQKBNR b KQkq e6 0 1", "Bad en passant square\n",
         BLACK, 15, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQ-q e3 0 1",
         "Bad color in FEN/EPD record.  Choosing white as default.\n"
         "Non king/queen symbol (-)=45 in castle rights.\nBad en passant square\n",
         WHITE, 11, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        std::string out;
        ASSERT_EQ(set_quietly(r.fen, &out), 1);
        EXPECT_EQ(out, r.out);
        // An unreadable colour falls back to White, and xside must follow it. The two are stored
        // separately but have to stay opposite, 0 and 1.
        EXPECT_EQ(pos.side, r.side);
        EXPECT_EQ(pos.xside, r.side ^ 1);
        EXPECT_EQ(pos.castle, r.castle);
        // Each row of the table ends without an en passant square, whether the field was reported
        // or, as with e4, dropped in silence.
        EXPECT_EQ(pos.ep, r.ep);
        EXPECT_TRUE(positionconsistent(pos));
    }
}

TEST_F(Rules, EnPassantSquareNeedsTheDoubleStep) {
    // A null ep means the square is dropped. The rank fits the side to move in each row, so
    // nothing is printed and only the pieces decide: the enemy pawn must stand just past the
    // square, and both the square and the one the pawn came from must be empty. The row with a
    // pawn still on e2 leaves out the h1 rook, so that White's nine pawns and six pieces stay
    // within the limit of 15.
    struct row {
        const char *fen, *ep;
    } rows[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e3"},
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", "e6"},
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "a3"},
        {"4k3/8/8/6pP/8/8/8/4K3 w - g6 0 1", "g6"},
        // No pawn in front of the square, a pawn of the wrong colour, or the squares not empty.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", nullptr},
        {"rnbqkbnr/pppp1ppp/8/8/4p3/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPPPPPP/RNBQKBN1 b Qkq e3 0 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/R1BQKBNR b KQkq e3 0 1", nullptr},
        {"rnbqkbnr/ppp2ppp/4n3/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 1", nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        std::string out;
        ASSERT_EQ(set_quietly(r.fen, &out), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(pos.ep, r.ep ? sq(r.ep) : 0);
        EXPECT_TRUE(positionconsistent(pos));
    }
    // The kept square is the one a double step leaves: e2e4 and the record give the same position.
    ASSERT_EQ(set_quietly(START), 1);
    // Black has no pawn that could take on e3, and the square is kept all the same. Set-up and
    // makemove have to agree on this, or the same position would get two hash keys.
    ASSERT_EQ(play("e2e4"), 1);
    EXPECT_EQ(pos.ep, sq("e3"));
    // Saved before the next set-up overwrites the position it describes.
    const std::string played = placement();
    ASSERT_EQ(set_quietly(rows[0].fen), 1);
    EXPECT_EQ(placement(), played);
}

TEST_F(Rules, ShortRecordsReadMissingFieldsAsNone) {
    // A record may stop after the side to move. Missing castling and en passant fields then read
    // as "-", so a bare "w" gives no rights at all even with every king and rook at home. Tabs
    // separate fields as spaces do, and what follows the en passant field, such as the EPD
    // operation in the last row, does not alter the resulting state.
    struct row {
        const char *shortened, *full;
    } rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", START},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", START},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq ", START},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw\tKQkq\t-\t0\t1", START},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b -",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 17 40 bm e2e4;", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.shortened);
        std::string out;
        ASSERT_EQ(set_quietly(r.full), 1);
        // The complete record goes first and is kept as a snapshot, so the short one is compared
        // on the whole state and not only on the fields it lacks.
        const snapshot full = take_snapshot();
        ASSERT_EQ(set_quietly(r.shortened, &out), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(differences(take_snapshot(), full), "");
    }
}

TEST_F(Rules, UnsafeRecordsAreRefusedAndKeepThePosition) {
    // The reasons fall into four groups: no side to move, too many squares, a missing or doubled
    // king, and more men than a piece list can hold. A board that is too short is not an error of
    // its own: "8/8/8/8" is refused because no white king turns up in it.
    struct row {
        const char *fen, *why;
    } rows[] = {
        {"", "no side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "no side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ", "no side to move"},
        {"8/8/8/8/8/8/8/8/K6k w - -", "more than 64 squares"},
        {"8/8/8/8/8/8/8/K6k1 w - -", "more than 64 squares"},
        {"k7/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/K7 w - -", "more than 64 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - -", "no white king"},
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", "no black king"},
        {"8/8/8/8 w - -", "no white king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w - -", "more than one white king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w - -", "more than one white king"},
        {"kkbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", "more than one black king"},
        {"QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/K6k w - -", "more than 15 white pieces besides the king"},
        {"k7/pppppppp/pppppppp/8/8/8/8/K7 w - -", "more than 15 black pieces besides the king"},
    };
    // Set once and not again inside the loop, so each refusal has to leave the position whole for
    // the next row as well.
    ASSERT_EQ(set_quietly(KIWIPETE), 1);
    const snapshot before = take_snapshot();
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        // Starts at -1 so that a 0 afterwards can only have come from setboard.
        int result = -1;
        const std::string out = capture([&] { result = setboard(pos, r.fen); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, std::string("Error (illegal position): ") + r.why + "\n");
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
    // Fifteen pieces besides the king is the most a list holds, and it is accepted.
    ASSERT_EQ(set_quietly("QQQQQQQQ/QQQQQQQ1/8/8/8/8/8/K6k w - -"), 1);
    EXPECT_TRUE(positionconsistent(pos));
    genmoves(pos);
    // Fifteen queens on two ranks give a very long move list, and it still has to fit in the room
    // one ply has on the move stack.
    EXPECT_LE(pos.first_move[1] - pos.first_move[0], MOVES_PER_PLY);
}

TEST_F(Rules, DamagedRecordsGiveSafePositionsOrNone) {
    // Valid records with characters replaced, inserted or deleted at random (fixed seed): each
    // is either refused with the previous position kept, or gives a position whose invariants
    // hold and whose moves can all be played and taken back.
    const char *seeds[] = {START, KIWIPETE, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                           "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                           "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"};
    // Holds the characters of real records together with a few strays such as 'x', '9', '0' and
    // the tab, so an edit gives a plausible mistake more often than plain noise.
    const std::string alphabet = "pnbrqkPNBRQK0123456789/ wbx-KQkqacegh36\t";
    // The standard fixes the output of mt19937 for a given seed, and the draws below use a plain
    // remainder and no library distribution. The sequence is therefore the same on each platform,
    // and a failing record can be produced again.
    std::mt19937 rng(2024);
    // Each accepted record is played two plies deep, so the run is cut to a quarter when the
    // environment variable is set.
    const int rounds = getenv("ORVAN_SANITIZED") ? 1500 : 6000;
    int accepted = 0;
    for (int n = 0; n < rounds; ++n) {
        std::string fen = seeds[rng() % 5];
        // One to four edits. The seeds are much longer than four characters, so the string cannot
        // become empty here and the remainder by its size stays defined. The cut below may empty
        // it, but nothing indexes it after that.
        for (int edits = 1 + rng() % 4; edits > 0; --edits) {
            const size_t at = rng() % fen.size();
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0: fen[at] = c; break;
            case 1: fen.insert(fen.begin() + at, c); break;
            default: fen.erase(at, 1); break;
            }
        }
        if (rng() % 8 == 0) fen.resize(rng() % (fen.size() + 1)); // cut short
        SCOPED_TRACE(fen);
        ASSERT_EQ(setboard(pos, START), 1); // prints nothing
        const snapshot before = take_snapshot();
        std::string out;
        if (!set_quietly(fen.c_str(), &out)) {
            // Warnings may be printed before the refusal, so the error line is not required to
            // come first in the text. The last place of the full prefix must equal the first place
            // of the word "Error", which fails if a refusal is printed twice or in another form.
            ASSERT_EQ(out.rfind("Error (illegal position): "), out.find("Error"));
            ASSERT_EQ(differences(take_snapshot(), before), "");
            continue;
        }
        ++accepted;
        ASSERT_TRUE(positionconsistent(pos));
        // A kept en passant square lies behind the pawn that has just moved: on rank 6 with White
        // to move, on rank 3 with Black to move.
        ASSERT_TRUE(pos.ep == 0 || rank_of(pos.ep) == (pos.side == WHITE ? 6 : 3));
        // Taken before genmoves and compared after it, so filling the move list does not count as
        // a change to the position.
        const snapshot root = take_snapshot();
        genmoves(pos);
        checkcondition(pos);
        ASSERT_LE(pos.first_move[1] - pos.first_move[0], MOVES_PER_PLY);
        for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
            const move m = pos.move_stack[i].m;
            // Only a record whose side to move can take the enemy king generates such a capture.
            const bool takes_king = pos.board[move_to(m)].piece == KING;
            // The generator lists a capture of the king, while validmove has to turn it down and
            // makemove has to refuse it. For other generated moves validmove says 1 even if
            // makemove then refuses them for leaving the king attacked.
            ASSERT_EQ(validmove(pos, m), takes_king ? 0 : 1) << text_of(m);
            if (!makemove(pos, m)) continue;
            ASSERT_FALSE(takes_king) << text_of(m);
            ASSERT_TRUE(positionconsistent(pos)) << text_of(m);
            // Goes one ply deeper while the root loop is still running. The reply list goes to
            // first_move[1] and onward, and neither it nor the second checkcondition may disturb
            // the root's list and check record, because the loop does not rebuild them after
            // unmakemove.
            genmoves(pos);
            checkcondition(pos);
            // No snapshot is compared for each reply. A reply that was not taken back exactly
            // shows up in the comparison with root at the end of the round.
            for (int j = pos.first_move[1]; j < pos.first_move[2]; ++j)
                if (makemove(pos, pos.move_stack[j].m)) {
                    ASSERT_TRUE(positionconsistent(pos))
                        << text_of(m) << " " << text_of(pos.move_stack[j].m);
                    unmakemove(pos);
                }
            unmakemove(pos);
        }
        ASSERT_EQ(differences(take_snapshot(), root), "");
    }
    // Guards against a test that passes because nothing was tried: of 6000 rounds, more than 600
    // must get as far as the move checks.
    EXPECT_GT(accepted, rounds / 10); // the edits leave many records playable
}

TEST_F(Rules, CastlingRightsNeedKingAndRookAtHome) {
    // Each row claims rights in its record and lists those the pieces bear out. With h8 held by a
    // white rook and h1 empty, KQkq shrinks to 2 + 8: the rook's colour counts as well as its
    // square. With the kings swapped no right is left. Unlike a bad letter, a right without its
    // king or rook is dropped in silence.
    struct row {
        const char *fen;
        int castle;
    } rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", 1 + 8},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 4 + 8},
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1 + 2 + 4},
        {"r3k2r/8/8/8/8/8/8/R3K2B w KQkq - 0 1", 2 + 4 + 8},
        {"r3k2R/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 2 + 8},
        {"r3K2r/8/8/8/8/8/8/R3k2R w KQkq - 0 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 1 + 8},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        std::string out;
        ASSERT_EQ(set_quietly(r.fen, &out), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(pos.castle, r.castle);
        // The key must be built from the rights that were kept and not from the letters of the
        // record. Otherwise it would differ from the key of the same position reached by moves.
        EXPECT_EQ(pos.hash_key, fullkey(pos));
    }
}

TEST_F(Rules, MovesPlayedMatchTheRecordOfTheirResult) {
    // The lines cover the moves that change more than one man or square: castling by both sides,
    // en passant, a capturing promotion, and rook takes rook, which costs both sides a right.
    // Castling also agrees in the castled bits, because set-up reads g1 and c8 as castled kings.
    struct row {
        const char *from, *moves, *result;
    } rows[] = {
        {START, "e2e4 c7c5 g1f3 d7d6 f1b5 c8d7 e1g1",
         "rn1qkbnr/pp1bpppp/3p4/1Bp5/4P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8 e1g1", "2kr3r/8/8/8/8/8/8/R4RK1 b - - 0 1"},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4 d4e3", "4k3/8/8/8/8/4p3/8/4K3 w - - 0 1"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q e8e7", "1Q6/4k3/8/8/8/8/8/4K3 w - - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8 e8e7 h1h8",
         "R6R/4k3/8/8/8/8/8/4K3 b - - 0 1"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.from) + " : " + r.moves);
        ASSERT_EQ(set_quietly(r.from), 1);
        char text[200];
        // strtok writes terminators into the text it splits, so it works on a copy and not on the
        // string literal. The longest line here has seven moves, 34 characters, well inside the
        // buffer.
        snprintf(text, sizeof text, "%s", r.moves);
        for (char *m = strtok(text, " "); m; m = strtok(nullptr, " ")) ASSERT_EQ(play(m), 1) << m;
        const std::string played = placement();
        ASSERT_EQ(set_quietly(r.result), 1);
        EXPECT_EQ(played, placement());
    }
}

// ---- display
// --------------------------------------------------------------------------------------

TEST_F(Rules, PrintBoardStartPosition) {
    ASSERT_EQ(set_quietly(START), 1);
    EXPECT_EQ(capture([] { printboard(pos); }), "\n8  r n b q k b n r"
                                                "\n7  p p p p p p p p"
                                                "\n6  . . . . . . . ."
                                                "\n5  . . . . . . . ."
                                                "\n4  . . . . . . . ."
                                                "\n3  . . . . . . . ."
                                                "\n2  P P P P P P P P"
                                                "\n1  R N B Q K B N R"
                                                "\n\n   a b c d e f g h\n\n");
}

TEST_F(Rules, PrintBitboardsStartPosition) {
    ASSERT_EQ(set_quietly(START), 1);
    const std::string files = "\n\n   a b c d e f g h\n\n";
    // Two boards follow each other: first the occupied squares, then the pawns alone. Letters tell
    // the owner, so a set stored under the wrong colour shows even where the squares are right.
    const std::string occupancy = "\n8  b b b b b b b b\n7  b b b b b b b b"
                                  "\n6  0 0 0 0 0 0 0 0\n5  0 0 0 0 0 0 0 0"
                                  "\n4  0 0 0 0 0 0 0 0\n3  0 0 0 0 0 0 0 0"
                                  "\n2  w w w w w w w w\n1  w w w w w w w w" +
                                  files;
    const std::string pawn_sets = "\n8  0 0 0 0 0 0 0 0\n7  b b b b b b b b"
                                  "\n6  0 0 0 0 0 0 0 0\n5  0 0 0 0 0 0 0 0"
                                  "\n4  0 0 0 0 0 0 0 0\n3  0 0 0 0 0 0 0 0"
                                  "\n2  w w w w w w w w\n1  0 0 0 0 0 0 0 0" +
                                  files;
    EXPECT_EQ(capture([] { printbitboards(pos); }), occupancy + pawn_sets);
}

TEST_F(Rules, PrintBoardShowsEachSquareInPlace) {
    // The position is lopsided on purpose. In the start position the ranks look much alike from
    // either side, so a mirrored file or a flipped rank could slip through; here a queen on a1 and
    // a king on h8 would land in the wrong corner.
    ASSERT_EQ(set_quietly("7k/1p6/8/8/8/8/6N1/Q3K3 w - - 0 1"), 1);
    EXPECT_EQ(capture([] { printboard(pos); }),
              "\n8  . . . . . . . k\n7  . p . . . . . .\n6  . . . . . . . .\n5  . . . . . . . ."
              "\n4  . . . . . . . .\n3  . . . . . . . .\n2  . . . . . . N .\n1  Q . . . K . . ."
              "\n\n   a b c d e f g h\n\n");
}

// ---- masks and bit tables
// -------------------------------------------------------------------------

TEST_F(Rules, MaskExamples) {
    // Pins the bit order that the other masks build on: h1 is bit 0, files run leftward up to a1
    // at bit 7, and each rank adds eight. Square 0 is off the board and gives an empty mask, so a
    // lookup with "no square" adds nothing.
    EXPECT_EQ(square_bit[H1], 1ULL);
    EXPECT_EQ(square_bit[A1], 1ULL << 7);
    EXPECT_EQ(square_bit[sq("h2")], 1ULL << 8);
    EXPECT_EQ(square_bit[H8], 1ULL << 56);
    EXPECT_EQ(square_bit[A8], 1ULL << 63);
    EXPECT_EQ(square_bit[0], 0ULL);
    EXPECT_EQ(bit_count[255], 8);
    // The table counts the bits of one byte: 0x5A is 01011010, which has four.
    EXPECT_EQ(bit_count[0x5A], 4);

    // The values are read from the engine's tables as the array is built, after the fixture has
    // set up the engine. A between mask leaves out both ends and is empty for squares that share
    // no line, such as a1 and b3. A ray leaves out its origin but includes the edge square. The
    // last row reads the tables at 0 and 255, so they have to cover numbers that are no square.
    struct row {
        const char *name;
        uint64_t value, expected;
    } rows[] = {
        {"between a1 h8", between[A1][H8], bits({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"between h8 a1", between[H8][A1], bits({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"between a1 a8", between[A1][A8], bits({"a2", "a3", "a4", "a5", "a6", "a7"})},
        {"between a1 b3", between[A1][sq("b3")], 0},
        {"between e4 e5", between[sq("e4")][sq("e5")], 0},
        {"between e4 e4", between[sq("e4")][sq("e4")], 0},
        {"ray e4 toward rank 8", ray[sq("e4")][0], bits({"e5", "e6", "e7", "e8"})},
        {"ray e4 toward h1", ray[sq("e4")][6], bits({"f3", "g2", "h1"})},
        {"ray a1 toward a8-side diagonal", ray[A1][5], 0},
        {"passed white e4", passed_mask[WHITE][sq("e4")],
         bits({"d5", "d6", "d7", "d8", "e5", "e6", "e7", "e8", "f5", "f6", "f7", "f8"})},
        {"passed black e5", passed_mask[BLACK][sq("e5")],
         bits(
             {"d4", "d3", "d2", "d1", "e4", "e3", "e2", "e1", "f4", "f3", "f2", "f1", "d5", "f5"})},
        {"passed white e1", passed_mask[WHITE][E1], 0},
        {"passed black e8", passed_mask[BLACK][E8], 0},
        {"support white e2", support_mask[WHITE][sq("e2")], bits({"d2", "f2"})},
        {"support white e4", support_mask[WHITE][sq("e4")],
         bits({"d4", "d3", "d2", "d1", "f4", "f3", "f2", "f1"})},
        {"support white e1", support_mask[WHITE][E1], 0},
        {"support black e7", support_mask[BLACK][sq("e7")], bits({"d7", "f7"})},
        {"strong white a4", strong_square_mask[WHITE][sq("a4")], bits({"b3", "b2"})},
        {"strong black d6", strong_square_mask[BLACK][sq("d6")], bits({"c7", "e7"})},
        {"strong white e5", strong_square_mask[WHITE][sq("e5")], 0},
        {"strong white h3", strong_square_mask[WHITE][sq("h3")], bits({"g2"})},
        {"strong black e5", strong_square_mask[BLACK][sq("e5")], bits({"d6", "f6", "d7", "f7"})},
        {"adjacent a5", adjacent_files[sq("a5")],
         bits({"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"})},
        {"file e4", file_mask[sq("e4")], bits({"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"})},
        {"rank e4", rank_mask[sq("e4")], bits({"a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4"})},
        {"passed outside the board", passed_mask[WHITE][0] | passed_mask[BLACK][255], 0},
    };
    for (const row &r : rows) EXPECT_EQ(r.value, r.expected) << r.name;
}

TEST_F(Rules, BetweenHoldsExactlyTheSquaresOnTheLine) {
    for (int a : square_of)
        for (int b : square_of) {
            // Works from file and rank differences alone, without the engine's tables, so the
            // expected count does not rest on what is being tested.
            const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
            const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
            const bool line = (a != b) && (df == 0 || dr == 0 || adf == adr);
            // On a line the longer of the two distances is the number of steps, and one less is
            // the number of squares in between: a1 to h8 is 7 steps and 6 squares. Without a line,
            // or with a equal to b, the gap is 0.
            const int gap = line ? (adf > adr ? adf : adr) - 1 : 0;
            ASSERT_EQ(between[a][b], between[b][a]) << a << " " << b;
            ASSERT_EQ(__builtin_popcountll(between[a][b]), gap) << a << " " << b;
            for (int s : square_of)
                if (between[a][b] & square_bit[s]) {
                    // s must lie on the segment: same direction from a as b, and nearer.
                    const int sf = file_of(s) - file_of(a), sr = rank_of(s) - rank_of(a);
                    // A zero cross product puts s on the line through a and b: from a1 to d4, the
                    // square b2 gives 1 * 3 = 1 * 3. The sign test then rules out squares behind
                    // a. Each pair is also visited the other way round with the same mask, so a
                    // square beyond b fails on that visit.
                    ASSERT_EQ(sf * dr, sr * df) << a << " " << b << " " << s;
                    ASSERT_TRUE(sf * df >= 0 && sr * dr >= 0) << a << " " << b << " " << s;
                }
        }
}

// ---- attacks and the check record
// -------------------------------------------------------------------

TEST_F(Rules, CheckAndPinRecords) {
    // A piece pinned to its king adds to x_attacks but not to in_check. With the king on e1, a
    // rook on e8 behind the e2 knight and a bishop on a5 behind the d2 pawn give 0 and 2. A second
    // own man on the line ends the pin, and so does an enemy man in between. A checking pawn shows
    // up in both numbers.
    struct row {
        const char *fen;
        int in_check, x_attacks;
    } rows[] = {
        {"1k1r4/pp1b1R2/3qp1pp/8/3B4/4Q3/PPP2B2/3K4 w - - 0 1", 0, 1},
        {"1k1r4/pp1b1R2/3qp1pp/8/3B4/3Q4/PPP2B2/3K4 w - - 0 1", 0, 0},
        {"4k3/8/5n2/3p4/4K3/8/8/8 w - - 0 1", 2, 2},   // knight and pawn
        {"4k3/1b6/5n2/8/4K3/8/8/8 w - - 0 1", 1, 1},   // knight and bishop
        {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", 1, 1},     // pawn alone
        {"4k3/8/8/4p3/4K3/8/8/8 w - - 0 1", 0, 0},     // a pawn in front does not attack
        {"4k3/8/8/1p6/K7/8/8/8 w - - 0 1", 1, 1},      // a-file king, pawn on b5
        {"4k3/8/8/6p1/7K/8/8/8 w - - 0 1", 1, 1},      // h-file king, pawn on g5
        {"4k3/8/8/8/p7/7K/8/8 w - - 0 1", 0, 0},       // no attack across the board edge
        {"4r1k1/8/4n3/8/8/8/8/4K3 w - - 0 1", 0, 0},   // an enemy blocker is no pin
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", 0, 1},   // pinned knight
        {"4r1k1/8/8/b7/8/8/3PN3/4K3 w - - 0 1", 0, 2}, // two pins
        {"4r1k1/8/8/8/4P3/8/4N3/4K3 w - - 0 1", 0, 0}, // two own blockers
        {"4k3/3P4/5N2/8/8/8/8/4K3 b - - 0 1", 2, 2},   // Black: pawn and knight
        {"4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", 1, 1},     // Black: rook
        {"4k3/4b3/8/8/8/8/8/4R1K1 b - - 0 1", 0, 1},   // Black: pinned bishop
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        ASSERT_EQ(set_quietly(r.fen), 1);
        checkcondition(pos);
        // The check count is kept by colour and is read for the side to move, whose king is the
        // one in question.
        EXPECT_EQ(pos.in_check[pos.side][0], r.in_check);
        EXPECT_EQ(pos.x_attacks[0], r.x_attacks);
    }
}

TEST_F(Rules, AttackedSquares) {
    // The colour is that of the attacker, not of the man on the square. The side to move is White
    // in all these records, and Black's attacks are found all the same.
    struct row {
        const char *fen, *square;
        int color, attacked;
    } rows[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "d7", BLACK, 1}, // beside the enemy king
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e6", BLACK, 0},
        {"4k3/8/8/8/4r3/8/4P3/4K3 w - - 0 1", "e2", BLACK, 1},
        {"4k3/8/8/8/4r3/8/4P3/4K3 w - - 0 1", "e1", BLACK, 0}, // behind the blocker
        {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", "b3", WHITE, 1},
        {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", "a3", WHITE, 0},
        {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", "g3", WHITE, 1},
        {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", "h3", WHITE, 0},
        {"4k3/p6p/8/8/8/8/8/4K3 w - - 0 1", "b6", BLACK, 1},
        {"4k3/p6p/8/8/8/8/8/4K3 w - - 0 1", "g6", BLACK, 1},
        {"4k3/p6p/8/8/8/8/8/4K3 w - - 0 1", "h6", BLACK, 0},
        {START, "f3", WHITE, 1},
        {START, "e4", WHITE, 0},
        {START, "c6", BLACK, 1},
        {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "h8", WHITE, 1},
        {"4k3/8/8/8/3p4/8/8/B3K3 w - - 0 1", "h8", WHITE, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.square);
        ASSERT_EQ(set_quietly(r.fen), 1);
        EXPECT_EQ(attacked(pos, sq(r.square), r.color), r.attacked);
    }
}

// The attack map of a colour, built once from its pieces, holds exactly the squares the attack
// test of one square finds attacked: sliders stop at the first piece, pawns take diagonals only.
TEST_F(Rules, AttackMapHoldsTheSquaresTheAttackTestFinds) {
    // The boards mix closed and open lines, pawns on both edge files and pawns one step from
    // promotion. These are the places where a map built by shifting or stepping could wrap round
    // the edge or run past a blocker.
    const char *const fens[] = {
        START,
        KIWIPETE,
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "1k6/1P6/8/3q4/8/8/6p1/R3K3 b Q - 0 1",
        "4k3/p6p/8/8/8/8/P6P/4K3 w - - 0 1",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(set_quietly(fen), 1);
        for (int color : {WHITE, BLACK}) {
            const uint64_t map = attacksof(pos, color);
            for (int rank = 0; rank < 8; ++rank)
                for (int file = 0; file < 8; ++file) {
                    // File letter and rank digit form a name for sq, and the same name marks a
                    // failure, so a mismatch reads as "e4" and not as a bare number.
                    const std::string name{char('a' + file), char('1' + rank)};
                    const int s = sq(name.c_str());
                    // Both sides are reduced to yes or no first, since the map gives a mask bit
                    // and attacked an int. EXPECT lets the loop go on, so one run shows each
                    // square that disagrees.
                    EXPECT_EQ((map & square_bit[s]) != 0, attacked(pos, s, color) != 0)
                        << name << " colour " << color;
                }
        }
    }
}

TEST_F(Rules, BadColourAndSideAreReported) {
    ASSERT_EQ(set_quietly(START), 1);
    int r = -1;
    // NEUTRAL has the value 2, which is the number at the end of the message. The answer is then
    // 0, "not attacked"; r starts at -1 so that this 0 must come from the call.
    EXPECT_EQ(capture([&] { r = attacked(pos, sq("e4"), NEUTRAL); }),
              "Bad color board detect in attacked(): 2");
    EXPECT_EQ(r, 0);
    const snapshot before = take_snapshot();
    // Neither value is a colour. The generators complain about side and leave an empty list, with
    // its end set equal to its start, so a caller's loop does nothing. checkcondition complains
    // about xside, the attackers, hence the 3 in its message.
    pos.side = 2, pos.xside = 3;
    EXPECT_EQ(capture([] { genmoves(pos); }), "Bad side to move (neither black nor white).\n");
    EXPECT_EQ(pos.first_move[1], pos.first_move[0]);
    EXPECT_EQ(capture([] { gencaptures(pos); }), "Bad side to move (neither black nor white).\n");
    EXPECT_EQ(pos.first_move[1], pos.first_move[0]);
    EXPECT_EQ(capture([] { checkcondition(pos); }),
              "Bad color board detect in checkcondition(): 3");
    // The bad values are taken out by hand, since the position is shared, and the comparison then
    // shows that the failing calls changed nothing else.
    pos.side = before.side, pos.xside = before.xside;
    EXPECT_EQ(differences(take_snapshot(), before), "");
}

// ---- move generation
// --------------------------------------------------------------------------------

TEST_F(Rules, StartPositionMoves) {
    ASSERT_EQ(set_quietly(START), 1);
    genmoves(pos);
    const auto list = moves_at_ply();
    ASSERT_EQ(list.size(), 20u);
    // The generator walks the piece list, so the order comes from the slots: king, queen, rooks
    // and bishops are blocked, which leaves the b1 knight, the g1 knight, and then the pawns from
    // a to h, the single step before the double.
    const char *expected[20] = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3",
                                "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(text_of(list[i].m), expected[i]);
        // -1 is the score of a quiet move here. A capture can score far lower, as when a queen
        // takes a pawn, so a negative score alone does not mean quiet.
        EXPECT_EQ(list[i].score, -1);
        // After the four knight moves the pawn moves alternate: even indexes are single steps with
        // the pawn bit 0x20, odd ones add 0x10 for the double step.
        const int flags = i < 4 ? 0x00 : i % 2 == 0 ? 0x20 : 0x30;
        EXPECT_EQ(move_flags(list[i].m), flags);
        EXPECT_EQ(move_piece(list[i].m), i < 4 ? KNIGHT : WHITE_PAWN);
    }
    // Refills the same ply, replacing the twenty moves with an empty range. The list copied above
    // is not affected.
    gencaptures(pos);
    EXPECT_EQ(pos.first_move[1], pos.first_move[0]);
}

TEST_F(Rules, PromotionsAndTheirScores) {
    ASSERT_EQ(set_quietly("1n1n3k/2P5/8/8/8/8/8/K7 w - - 0 1"), 1);
    genmoves(pos);
    std::vector<std::string> pawn;
    // Only the pawn's moves are kept. The order matters: the push comes first, then the capture on
    // d8, then the one on b8, each as queen, rook, bishop and knight.
    for (const move_entry &e : moves_at_ply())
        if (move_from(e.m) == sq("c7"))
            pawn.push_back(text_of(e.m) + " " + std::to_string(move_flags(e.m)) + " " +
                           std::to_string(e.score));
    // A captured knight counts as its value 325 plus 3. Taking it while promoting to a queen gives
    // 328 + 950 - 200 = 1078, and promoting by a plain push gives 950 - 100 = 850. Flags 96 are
    // 0x60, the pawn bit with the promotion bit 0x40, and 97 adds the capture bit.
    const int knight_victim = 325 + 3;
    const std::vector<std::string> expected = {
        "c7c8q 96 850",
        "c7c8r 96 400",
        "c7c8b 96 225",
        "c7c8n 96 225",
        "c7d8q 97 " + std::to_string(knight_victim + 950 - 200),
        "c7d8r 97 " + std::to_string(knight_victim + 500 - 200),
        "c7d8b 97 " + std::to_string(knight_victim + 325 - 200),
        "c7d8n 97 " + std::to_string(knight_victim + 325 - 200),
        "c7b8q 97 " + std::to_string(knight_victim + 950 - 200),
        "c7b8r 97 " + std::to_string(knight_victim + 500 - 200),
        "c7b8b 97 " + std::to_string(knight_victim + 325 - 200),
        "c7b8n 97 " + std::to_string(knight_victim + 325 - 200),
    };
    EXPECT_EQ(pawn, expected);

    gencaptures(pos);
    std::vector<std::string> captures;
    for (const move_entry &e : moves_at_ply())
        captures.push_back(text_of(e.m) + " " + std::to_string(move_flags(e.m)) + " " +
                           std::to_string(e.score));
    // The capture generator keeps only promotions to a queen, but it does include the push to c8,
    // which takes nothing. Underpromotions have to come from genmoves.
    EXPECT_EQ(captures, (std::vector<std::string>{expected[0], expected[4], expected[8]}));
}

TEST_F(Rules, CaptureScores) {
    // Pawn d4 takes the queen, the queen a1 takes the pawn a2, the king takes the knight f2,
    // the knight c3 takes the rook b5, the bishop h3 takes the pawn d7 (a long diagonal).
    ASSERT_EQ(set_quietly("4k3/3p4/8/1r2q3/3P4/2N4B/p4n2/Q3K3 w - - 0 1"), 1);
    genmoves(pos);
    // The score is the victim's value plus a small bonus, less the attacker's value. Pawn takes
    // queen gives 950 + 9 - 100 = 859, and queen takes pawn gives 100 + 1 - 950 = -849. The king
    // counts as 1500 when it captures, which puts its captures low. The flag 0x20 marks a pawn
    // move, 0x80 a king move and 0x01 a capture.
    struct row {
        const char *move;
        int flags, score;
    } rows[] = {
        {"d4e5", 0x21, 950 + 9 - 100},  {"a1a2", 0x01, 100 + 1 - 950},
        {"e1f2", 0x81, 325 + 3 - 1500}, {"c3b5", 0x01, 500 + 5 - 325},
        {"h3d7", 0x01, 100 + 1 - 325},
    };
    const auto list = moves_at_ply();
    for (const row &r : rows) {
        SCOPED_TRACE(r.move);
        // Counts the matches and does not stop at the first, so a move generated twice fails as
        // well as one that is missing.
        int found = 0;
        for (const move_entry &e : list)
            if (text_of(e.m) == r.move) {
                ++found;
                EXPECT_EQ(move_flags(e.m), r.flags);
                EXPECT_EQ(e.score, r.score);
            }
        EXPECT_EQ(found, 1);
    }
    // The capture generator gives the same captures with the same scores.
    gencaptures(pos);
    for (const row &r : rows) {
        int found = 0;
        for (const move_entry &e : moves_at_ply())
            if (text_of(e.m) == r.move && e.score == r.score) ++found;
        EXPECT_EQ(found, 1) << r.move;
    }
}

TEST_F(Rules, EnPassantCapturesComeLast) {
    ASSERT_EQ(set_quietly("r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1"), 1);
    genmoves(pos);
    auto list = moves_at_ply();
    ASSERT_GE(list.size(), 4u);
    const size_t n = list.size();
    // Castles come after the other moves, short before long, and en passant is added last of all,
    // so the places are counted from the end of the list.
    EXPECT_EQ(text_of(list[n - 4].m), "e1g1");
    EXPECT_EQ(move_flags(list[n - 4].m), MF_CASTLE_SHORT);
    EXPECT_EQ(move_piece(list[n - 4].m), KING);
    EXPECT_EQ(text_of(list[n - 3].m), "e1c1");
    EXPECT_EQ(move_flags(list[n - 3].m), MF_CASTLE_LONG);
    for (size_t i = n - 2; i < n; ++i) {
        // 0x29 joins the pawn bit 0x20, the en passant bit 0x08 and the capture bit 0x01. The
        // score of 1 is what any pawn taking a pawn gets: 100 + 1 - 100.
        EXPECT_EQ(move_flags(list[i].m), 0x29);
        EXPECT_EQ(move_to(list[i].m), pos.ep);
        EXPECT_EQ(list[i].score, 1);
    }
    // The capturing pawn to the right of the target, on the e-file, comes first, then the one on
    // the c-file. Square numbers fall by 16 for each rank upward, so these pawns stand at ep + 17
    // and ep + 15.
    EXPECT_EQ(text_of(list[n - 2].m), "e5d6");
    EXPECT_EQ(text_of(list[n - 1].m), "c5d6");

    gencaptures(pos);
    list = moves_at_ply();
    ASSERT_EQ(list.size(), 4u); // the rooks take on a8 and h8, then en passant
    EXPECT_EQ(text_of(list[2].m), "e5d6");
    EXPECT_EQ(text_of(list[3].m), "c5d6");

    // Black's en passant: from ep - 15, then ep - 17.
    ASSERT_EQ(set_quietly("4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1"), 1);
    genmoves(pos);
    list = moves_at_ply();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(text_of(list[list.size() - 2].m), "f4e3");
    EXPECT_EQ(text_of(list[list.size() - 1].m), "d4e3");
}

TEST_F(Rules, BlockedPawnSteps) {
    // The list is compared in order as well as in content. A man on e3 stops both steps, while one
    // on e4 stops only the double, and a pawn on e3 has no double step at all. The e8 king blocks
    // the push in the promotion row, so only the four captures on d8 remain. The rook goes up its
    // file before it goes along the rank and stops short of its own king.
    struct row {
        const char *fen, *from;
        std::vector<std::string> moves;
    } rows[] = {
        {"4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1", "e2", {}},
        {"4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1", "e2", {"e2e3"}},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2", {"e2e3", "e2e4"}},
        {"4k3/4p3/4P3/8/8/8/8/4K3 b - - 0 1", "e7", {}},
        {"4k3/4p3/8/4P3/8/8/8/4K3 b - - 0 1", "e7", {"e7e6"}},
        {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3", {"e3e4"}},
        {"3qk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", {"e7d8q", "e7d8r", "e7d8b", "e7d8n"}},
        {"4k3/8/8/8/8/8/8/R3K2r w - - 0 1",
         "a1",
         {"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "a1b1", "a1c1", "a1d1"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        ASSERT_EQ(set_quietly(r.fen), 1);
        genmoves(pos);
        std::vector<std::string> got;
        for (const move_entry &e : moves_at_ply())
            if (move_from(e.m) == sq(r.from)) got.push_back(text_of(e.m));
        EXPECT_EQ(got, r.moves);
    }
}

// ---- making and unmaking moves
// ----------------------------------------------------------------------

TEST_F(Rules, LegalityOfSingleMoves) {
    // A 0 here means that the move is generated and makemove then refuses it because the king
    // would be left attacked; generation does not test for that. In the row with the rook on h5,
    // the capture lifts both the d5 and the c5 pawn from the fifth rank at once, so the king on a5
    // comes into the rook's line although neither pawn alone was pinned.
    struct row {
        const char *fen, *move;
        int made;
    } rows[] = {
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3d4", 0}, // next to the enemy king
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3c3", 1},
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", 0}, // pinned knight leaves the line
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", 1}, // pinned rook along the file
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", 1},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", 0},
        {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", 0}, // along the checking line
        {"4r1k1/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2", 1},
        {"4r1k1/8/8/8/8/8/3N4/4K3 w - - 0 1", "d2e4", 1}, // interposing
        {"4r1k1/8/8/8/8/8/3N4/4K3 w - - 0 1", "d2b3", 0},
        {"8/8/8/K1pP3r/8/8/8/7k w - c6 0 1", "d5c6", 0}, // both pawns leave the king's rank
        {"8/8/8/K1pP4/8/8/8/7k w - c6 0 1", "d5c6", 1},
        {"8/8/8/2pP4/1K6/8/8/7k w - c6 0 1", "d5c6", 1}, // takes the checking pawn
        {"8/8/8/2pP4/1K6/8/8/7k w - c6 0 1", "d5d6", 0},
        {"8/8/8/8/k2pP2R/8/8/7K b - e3 0 1", "d4e3", 0}, // Black's rank-uncovering capture
        {"4k3/8/8/8/8/8/8/4Kr2 w - - 0 1", "e1f1", 1},   // the king takes its checker
        {"4k3/8/8/8/8/8/8/3rKr2 w - - 0 1", "e1f1", 0},  // the d1 rook sees through e1
        {"4k3/8/8/8/8/8/8/4Kq2 w - - 0 1", "e1f1", 1},
        {"4k3/8/8/8/8/8/6p1/4Kq2 w - - 0 1", "e1f1", 0}, // defended by a pawn
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.move);
        ASSERT_EQ(set_quietly(r.fen), 1);
        const snapshot before = take_snapshot();
        const int made = play(r.move);
        ASSERT_NE(made, -1) << "not generated";
        EXPECT_EQ(made, r.made);
        // Only a made move is taken back. A refused one has already restored the position, and
        // unmaking it would undo a move that was never played.
        if (made) {
            EXPECT_TRUE(positionconsistent(pos));
            unmakemove(pos);
        }
        // Holds for both outcomes: a refusal has to be as free of traces as a move made and taken
        // back.
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
}

TEST_F(Rules, CastlingThroughCheck) {
    // Both castles are generated in each row, since rights and empty squares are there. The attack
    // test is makemove's, so a castle through check shows as 0 and not as -1. The king may not
    // start, cross or land on an attacked square, which makes e, f and g count for the short
    // castle and e, d and c for the long one.
    struct row {
        const char *fen;
        int short_made, long_made;
    } rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, 1},
        {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", 0, 0}, // in check
        {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQkq - 0 1", 0, 1}, // f1 attacked
        {"r3k2r/8/8/8/6r1/8/8/R3K2R w KQkq - 0 1", 0, 1}, // g1 attacked
        {"r3k2r/8/8/8/3r4/8/8/R3K2R w KQkq - 0 1", 1, 0}, // d1 attacked
        {"r3k2r/8/8/8/2r5/8/8/R3K2R w KQkq - 0 1", 1, 0}, // c1 attacked
        {"r3k2r/8/8/8/1r6/8/8/R3K2R w KQkq - 0 1", 1, 1}, // b1 attacked does not matter
        {"r3k2r/8/8/8/8/8/7p/R3K2R w KQkq - 0 1", 0, 1},  // pawn on g1
        {"r3k2r/8/8/8/8/4n3/8/R3K2R w KQkq - 0 1", 0, 0}, // knight on d1 and f1
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 1, 1},
        {"r3k2r/8/8/4R3/8/8/8/R3K2R b KQkq - 0 1", 0, 0},
        {"r3k2r/8/8/5R2/8/8/8/R3K2R b KQkq - 0 1", 0, 1},
        {"r3k2r/8/8/3R4/8/8/8/R3K2R b KQkq - 0 1", 1, 0},
        {"r3k2r/8/8/1R6/8/8/8/R3K2R b KQkq - 0 1", 1, 1}, // b8 attacked does not matter
        {"r3k2r/6P1/8/8/8/8/8/R3K2R b KQkq - 0 1", 0, 1}, // pawn on f8 and h8
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        ASSERT_EQ(set_quietly(r.fen), 1);
        const bool white = pos.side == WHITE;
        const snapshot before = take_snapshot();
        int made = play(white ? "e1g1" : "e8g8");
        ASSERT_NE(made, -1) << "short castle not generated";
        EXPECT_EQ(made, r.short_made) << "short";
        if (made) {
            EXPECT_EQ(pos.board[white ? F1 : F8].piece, ROOK);
            EXPECT_EQ(pos.board[white ? H1 : H8].piece, EMPTY);
            // The castled bits are masked to the one for this castle: 1 or 4 for short, 2 or 8 for
            // long, for White and Black in turn.
            EXPECT_EQ(pos.castled & (white ? 1 : 4), white ? 1 : 4);
            EXPECT_TRUE(positionconsistent(pos));
            unmakemove(pos);
        }
        EXPECT_EQ(differences(take_snapshot(), before), "");
        // play generates again and refreshes the check record, so the long castle starts from the
        // restored position and does not depend on what the short one did.
        made = play(white ? "e1c1" : "e8c8");
        ASSERT_NE(made, -1) << "long castle not generated";
        EXPECT_EQ(made, r.long_made) << "long";
        if (made) {
            EXPECT_EQ(pos.board[white ? D1 : D8].piece, ROOK);
            EXPECT_EQ(pos.board[white ? A1 : A8].piece, EMPTY);
            EXPECT_EQ(pos.castled & (white ? 2 : 8), white ? 2 : 8);
            EXPECT_TRUE(positionconsistent(pos));
            unmakemove(pos);
        }
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
}

// ---- Chess960 castling --------------------------------------------------------------------------

// A castle, written as the king taking its own rook, puts king and rook on the g and f (or c and
// d) files from any start, however their squares meet, and is taken back exactly.
TEST_F(Rules, Chess960CastlesLandKingAndRookOnTheirFilesAndTakeBackExactly) {
    struct row {
        const char *fen, *castle, *result;
    } rows[] = {
        // The king castles short where it stands; only the rook moves.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        // The rook is already on f1; only the king moves.
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        // King and rook side by side swap squares, on either wing.
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        // The king on b1 goes toward the centre, its rook past it.
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        // The king castles long where it stands; the rook stays on d1.
        {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/3R1K2 w D - 0 1", "f1d1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        // Black's king crosses five squares.
        {"1k5r/8/8/8/8/8/8/4K3 b h - 0 1", "b8h8", "5rk1/8/8/8/8/8/8/4K3 w - - 1 2"},
        // The standard squares, the other side keeping its rights.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.castle);
        ASSERT_EQ(set_960(r.fen), 1);
        const snapshot before = take_snapshot();
        const move m = generated(r.castle);
        ASSERT_NE(m, 0u) << "not generated";
        // Text such as "e1f1" could as well be a plain king step, so the flag is what proves that
        // a castle was found.
        EXPECT_NE(move_flags(m) & (MF_CASTLE_SHORT | MF_CASTLE_LONG), 0);
        EXPECT_TRUE(validmove(pos, m));
        // Needed here because the move is looked up with generated and not run through play, which
        // would do this itself.
        checkcondition(pos);
        ASSERT_EQ(makemove(pos, m), 1);
        EXPECT_TRUE(positionconsistent(pos));
        // Recorded while the castle stands on the board. It is compared with the result record
        // only after the take-back has been checked, because setting that record overwrites the
        // position.
        const std::string played = placement();
        unmakemove(pos);
        EXPECT_EQ(differences(take_snapshot(), before), "");
        EXPECT_TRUE(positionconsistent(pos));
        ASSERT_EQ(set_960(r.result), 1);
        // The castled bits agree too: the result records show kings on the g or c file, which
        // set-up reads as castled short or long. The clocks in those records play no part, since
        // placement leaves them out.
        EXPECT_EQ(played, placement());
    }
}

// The king may not castle out of check, nor cross or land on an attacked square with its rook
// lifted (the rook may shield the king's target, or the king that stays, only until it goes);
// the rook may cross attacked squares. Every square either piece crosses must be empty.
TEST_F(Rules, Chess960CastlesNeedASafeKingAndEmptySquares) {
    // The table separates two kinds of failure. A man in the way means that the castle is not
    // generated, -1, while an attacked king square means that it is generated and refused, 0. In
    // the first row the king goes from e1 to c1 and the b1 rook to d1; with the rook gone from b1,
    // the queen on a1 sees along to c1.
    struct row {
        const char *fen, *castle;
        int made; // -1: not generated
    } rows[] = {
        {"4k3/8/8/8/8/8/8/qR2K3 w B - 0 1", "e1b1", 0},   // the queen sees c1 once b1 is empty
        {"4k3/8/8/8/8/8/8/qRK5 w B - 0 1", "c1b1", 0},    // the king that stays is left to her
        {"4r1k1/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", 0},  // e1, crossed, is attacked
        {"4k3/8/8/8/8/8/8/r1K4R w H - 0 1", "c1h1", 0},   // in check
        {"4k3/8/8/8/4b3/8/8/R1K5 w A - 0 1", "c1a1", 1},  // only the rook crosses b1
        {"4k3/8/8/8/8/8/8/R1KN4 w A - 0 1", "c1a1", -1},  // a knight on the rook's target
        {"4k3/8/8/8/8/8/8/RKN5 w A - 0 1", "b1a1", -1},   // a knight on the king's target
        {"4k3/8/8/8/8/8/8/1K1N3R w H - 0 1", "b1h1", -1}, // a knight in the king's way
        {"4k3/8/8/8/8/8/8/RN1K4 w A - 0 1", "d1a1", -1},  // a knight in the rook's way
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        ASSERT_EQ(set_960(r.fen), 1);
        const snapshot before = take_snapshot();
        const int made = play(r.castle);
        EXPECT_EQ(made, r.made);
        // Tests for 1 exactly, since -1 for "not generated" would also count as true and would
        // take back a move that was never made.
        if (made == 1) unmakemove(pos);
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
}

// The rights go with the rooks' files: a castling rook that moves or is taken loses its own,
// the king's move loses both, and a king's step onto the square it would castle to is no castle.
TEST_F(Rules, Chess960RightsFollowTheRooksFiles) {
    // The rights name the rooks on g and b. The g2 pawn matters: with the g1 rook lifted, the g8
    // rook would otherwise attack g1 down the open file and the short castle would be refused.
    const char *const fen = "1r2k1r1/8/8/8/8/8/6P1/1R2K1R1 w GBgb - 5 1";
    struct row {
        const char *move;
        int castle, castled;
    } rows[] = {
        {"g1h1", 14, 0}, {"b1b2", 13, 0}, {"b1b8", 5, 0},
        {"e1f1", 12, 0}, {"e1g1", 12, 1}, {"e1b1", 12, 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.move);
        ASSERT_EQ(set_960(fen), 1);
        ASSERT_EQ(pos.castle, 15);
        const snapshot before = take_snapshot();
        ASSERT_EQ(play(r.move), 1);
        EXPECT_EQ(pos.castle, r.castle);
        EXPECT_EQ(pos.castled, r.castled);
        EXPECT_TRUE(positionconsistent(pos));
        unmakemove(pos);
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
}

// Random games from Chess960 starts, castling whenever it can: every legal move of every
// position reached is made, checked whole and taken back to the very state before it.
TEST_F(Rules, Chess960GamesKeepTheStateWholeThroughEveryMove) {
    // The kings start on different files with the rooks near or far, and the castling fields name
    // the rooks by file, so castles of many shapes can come up.
    const char *const starts[] = {
        "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1",
        "bbnnqrkr/pppppppp/8/8/8/8/PPPPPPPP/BBNNQRKR w HFhf - 0 1",
        "qrknrnbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNRNBB w EBeb - 0 1",
        "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1",
        "rnkrbbqn/pppppppp/8/8/8/8/PPPPPPPP/RNKRBBQN w DAda - 0 1",
        "bnrbkrqn/pppppppp/8/8/8/8/PPPPPPPP/BNRBKRQN w FCfc - 0 1",
    };
    std::mt19937 rng(960);
    int castles = 0;
    for (const char *start : starts) {
        SCOPED_TRACE(start);
        ASSERT_EQ(set_960(start), 1);
        // At most 80 moves a game; it ends sooner if the side to move has no legal move.
        for (int step = 0; step < 80; ++step) {
            std::vector<move> legal;
            genmoves(pos);
            checkcondition(pos);
            // Taken after genmoves and checkcondition and used for the whole list, so each move is
            // compared with one and the same state. A small error cannot hide by adding up from
            // move to move.
            const snapshot before = take_snapshot();
            for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
                const move m = pos.move_stack[i].m;
                ASSERT_TRUE(validmove(pos, m)) << movetext(m);
                // A refused move is not legal here and is left out of the choice. It needs no
                // unmakemove.
                if (!makemove(pos, m)) continue;
                legal.push_back(m);
                ASSERT_TRUE(positionconsistent(pos)) << movetext(m);
                unmakemove(pos);
                ASSERT_EQ(differences(take_snapshot(), before), "") << movetext(m);
            }
            if (legal.empty()) break;
            // The random move is drawn first and then replaced if a castle is on the list; with
            // two castles the later one is taken. Castling is rare in random play, so without this
            // rule the test would seldom reach the case it is for.
            move next = legal[rng() % legal.size()];
            for (move m : legal)
                if (move_flags(m) & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) next = m;
            castles += (move_flags(next) & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) != 0;
            pos.ply = 0;
            checkcondition(pos);
            ASSERT_EQ(makemove(pos, next), 1);
            // Each game move is played as a root move. Putting ply back to 0 makes the next
            // genmoves fill the start of the move stack again, so the length of the game does not
            // use up plies. There is no take-back after this, and the next round starts from the
            // new position.
            pos.ply = 0;
        }
    }
    EXPECT_GE(castles, int(std::size(starts))); // a castle a game, as many as there are
}

// ---- Chess960 castling fields
// --------------------------------------------------------------------

// Shredder-FEN names the rooks by their files and X-FEN by K and Q for the outermost ones; what
// is written back is X-FEN, a file letter only where K or Q would name another rook.
TEST_F(Rules, Chess960CastlingFieldsNameTheRooks) {
    struct row {
        // With rooks on a1, g1 and h1, the letter G means the g1 rook, which is not the outermost,
        // so it is written back as G; K means h1 and is written as K. In the same way "d" names
        // the d8 rook and "q" the one on a8. Rights that lack a rook or a king on its first rank
        // go without a message.
        const char *fen;
        int castle;
        const char *rooks; // the rook of each right kept, K Q k q order
        const char *field;
    } rows[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 15, "h1f1h8f8",
         "KQkq"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", 15, "h1f1h8f8",
         "KQkq"},
        {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", 15, "h1a1h8a8", "KQkq"},
        {"4k3/8/8/8/8/8/8/R3K1RR w GA - 0 1", 3, "g1a1", "GQ"},
        {"4k3/8/8/8/8/8/8/R3K1RR w KQ - 0 1", 3, "h1a1", "KQ"},
        {"r2rk3/8/8/8/8/8/8/4K3 b d - 0 1", 8, "d8", "d"},
        {"r2rk3/8/8/8/8/8/8/4K3 b q - 0 1", 8, "a8", "q"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 15, "h1a1h8a8", "KQkq"},
        // Rights without their rook, or with the king off its first rank, are dropped.
        {"4k3/8/8/8/8/8/8/4K3 w HAha - 0 1", 0, "", "-"},
        {"8/4k3/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, "h1a1", "KQ"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 0, "", "-"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        std::string out;
        ASSERT_EQ(set_960(r.fen, &out), 1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(pos.castle, r.castle);
        std::string rooks;
        for (int k = 0; k < CASTLE_RIGHTS; ++k)
            if (pos.castle & (1 << k)) {
                const int home = pos.castle_rules.rook_home[k];
                rooks += char('a' + file_of(home));
                rooks += char('0' + rank_of(home));
            }
        EXPECT_EQ(rooks, r.rooks);
        EXPECT_STREQ(castlingfield(pos), r.field);
        EXPECT_TRUE(positionconsistent(pos));
        // What is written reads back as the same rights.
        std::string again = r.fen;
        // The castling field starts after the second space: the first ends the board and the
        // second ends the side to move. Only that field is replaced, up to the next space, so the
        // board and the other fields stay as they were.
        const size_t field_at = again.find(' ', again.find(' ') + 1) + 1;
        again.replace(field_at, again.find(' ', field_at) - field_at, r.field);
        // Copied because the next set-up overwrites the rules in the position.
        const castling_rules rules = pos.castle_rules;
        ASSERT_EQ(set_960(again.c_str()), 1) << again;
        EXPECT_EQ(pos.castle, r.castle) << again;
        // The whole array is compared, including the entries of rights that are absent, so what is
        // written back must lead to the same rules and not merely to the same rights bits.
        EXPECT_EQ(pos.castle_rules.rook_home, rules.rook_home) << again;
    }
}

// In standard chess the field is KQkq as ever, written so whatever the rooks.
TEST_F(Rules, StandardCastlingFieldIsKQkq) {
    // The rights asked for and borne out by the pieces are written in K, Q, k, q order, and with
    // none left the field is a dash.
    ASSERT_EQ(set_quietly("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"), 1);
    EXPECT_STREQ(castlingfield(pos), "Kq");
    ASSERT_EQ(set_quietly("4k3/8/8/8/8/8/8/R3K2R w - - 0 1"), 1);
    EXPECT_STREQ(castlingfield(pos), "-");
}

// A letter that names no rook's file nor K or Q, or a second rook for one wing, refuses the whole
// record with the set-up's error line, and the position before it stays; random fields on a few
// boards never leave an unfounded right.
TEST_F(Rules, Chess960MalformedCastlingFieldsAreRefused) {
    // Chess960 reading is stricter than the standard one, which reports a bad letter and goes on.
    // Here "H-a" is refused although a dash alone means no rights. HG and KG each name two rooks
    // on the king's wing, with K standing for the outermost rook on h1.
    const char *const refused[] = {
        "r3k2r/8/8/8/8/8/8/R3K2R w HAhx - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w HA1 - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w H-a - 0 1",  "r3k2r/8/8/8/8/8/8/R3K1RR w HGha - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K1RR w KG - 0 1",  "r3k2r/8/8/8/8/8/8/R3K2R w KQkq? - 0 1",
    };
    for (const char *fen : refused) {
        SCOPED_TRACE(fen);
        // Set again for each record, so one that was wrongly accepted would not spoil the
        // comparison for the next.
        ASSERT_EQ(set_960(KIWIPETE), 1);
        const snapshot before = take_snapshot();
        std::string out;
        EXPECT_EQ(set_960(fen, &out), 0);
        EXPECT_EQ(out, "Error (illegal position): bad castling field\n");
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
    const char *const boards[] = {"r3k2r/8/8/8/8/8/8/R3K2R", "1r2k1r1/8/8/8/8/8/8/1R2K1R1",
                                  "rk5r/8/8/8/8/8/8/6KR", "4k3/8/8/8/8/8/8/RR2K1RR"};
    const char alphabet[] = "KQkqABCDEFGHabcdefgh-x1";
    std::mt19937 rng(42);
    for (int i = 0; i < 4000; ++i) {
        std::string field;
        // One to five letters, so fields longer than the four rights come up as well. The size
        // less one leaves out the terminating zero of the array, which would otherwise end the
        // record early.
        for (int n = 1 + int(rng() % 5); n > 0; --n)
            field += alphabet[rng() % (sizeof alphabet - 1)];
        const std::string fen = std::string(boards[i % 4]) + " w " + field + " - 0 1";
        std::string out;
        const int r = set_960(fen.c_str(), &out);
        // Random fields have two permitted outcomes: accepted, or refused with exactly this one
        // line. An accepted one must also give a consistent position, whichever letters it held.
        ASSERT_TRUE(r == 1 || out == "Error (illegal position): bad castling field\n") << fen;
        if (r) { ASSERT_TRUE(positionconsistent(pos)) << fen; }
    }
}

TEST_F(Rules, RightsCountersAndEnPassantAfterAMove) {
    struct row {
        // The rights fall with the square a move leaves or takes on. The h1 rook's step drops 1
        // and leaves 14; rook a1 takes a8 drops 2 and 8 and leaves 5; rook h1 takes h8 drops 1 and
        // 4 and leaves 10. The fifty count goes from 5 to 6 on a quiet move, castling included,
        // and to 0 on a capture or a pawn move. A standing en passant square goes with the next
        // move, as the king's step to d7 shows.
        const char *fen, *move;
        int castle, castled, ep, fifty;
    } rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "h1h2", 14, 0, 0, 6},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "a1a2", 13, 0, 0, 6},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1e2", 12, 0, 0, 6},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1g1", 12, 1, 0, 6},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "e1c1", 12, 2, 0, 6},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "a1a8", 5, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", "h1h8", 10, 0, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", "e8g8", 3, 4, 0, 6},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", "e8c8", 3, 8, 0, 6},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 1", "a8a1", 5, 0, 0, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 5 1", "e2e4", 0, 0, sq("e3"), 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 5 1", "e2e3", 0, 0, 0, 0},
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 5 1", "e7e5", 0, 0, sq("e6"), 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 5 1", "e8d7", 0, 0, 0, 6},
        // A king that has castled keeps its castled bit when it moves on.
        {"4k3/8/8/8/8/8/8/5RK1 w - - 5 1", "g1h1", 0, 1, 0, 6},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.move);
        ASSERT_EQ(set_quietly(r.fen), 1);
        // set_quietly sets this counter to 0 whatever the record says, so the 5 has to be put in
        // by hand. Starting above zero is what makes a reset to 0 visible, and the snapshot is
        // taken after it so that the take-back must bring the 5 back.
        pos.fifty = 5;
        const snapshot before = take_snapshot();
        ASSERT_EQ(play(r.move), 1);
        EXPECT_EQ(pos.castle, r.castle);
        EXPECT_EQ(pos.castled, r.castled);
        EXPECT_EQ(pos.ep, r.ep);
        EXPECT_EQ(pos.fifty, r.fifty);
        EXPECT_EQ(pos.ply, 1);
        EXPECT_EQ(pos.hply, 1);
        EXPECT_TRUE(positionconsistent(pos));
        unmakemove(pos);
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
}

TEST_F(Rules, PromotionBookkeeping) {
    ASSERT_EQ(set_quietly("1n5k/P7/8/8/8/8/8/K7 w - - 0 1"), 1);
    const snapshot before = take_snapshot();
    // The new piece takes over the pawn's slot, so the list is not sorted again during play. After
    // a promotion a slot from first_pawn on may therefore hold a queen.
    const int slot = pos.board[sq("a7")].slot;

    ASSERT_EQ(play("a7a8q"), 1);
    EXPECT_EQ(pos.board[A8].piece, QUEEN);
    EXPECT_EQ(pos.board[A8].slot, slot);
    EXPECT_EQ(pos.pawns[WHITE], 0ULL);
    // The pawn's value leaves with it, so the gain is 950 - 100 = 850 and not the full queen.
    EXPECT_EQ(pos.material[WHITE], before.material[WHITE] + 950 - 100);
    EXPECT_EQ(pos.piece_count[WHITE][WHITE_PAWN], 0);
    EXPECT_EQ(pos.piece_count[WHITE][QUEEN], 1);
    EXPECT_EQ(pos.material[BLACK], before.material[BLACK]);
    EXPECT_TRUE(positionconsistent(pos));
    unmakemove(pos);
    EXPECT_EQ(differences(take_snapshot(), before), "");

    // Starts again from the position just taken back. Here the own side swaps a pawn for a knight,
    // +225, and the other side loses its knight, -325, so both halves of the bookkeeping are seen
    // in one move.
    ASSERT_EQ(play("a7b8n"), 1);
    EXPECT_EQ(pos.board[B8].piece, KNIGHT);
    EXPECT_EQ(pos.board[B8].color, WHITE);
    EXPECT_EQ(pos.material[WHITE], before.material[WHITE] + 325 - 100);
    EXPECT_EQ(pos.material[BLACK], before.material[BLACK] - 325);
    EXPECT_EQ(pos.piece_count[BLACK][KNIGHT], 0);
    EXPECT_EQ(pos.piece_count[WHITE][KNIGHT], 1);
    // The square must leave Black's occupancy as White moves in, which leaves only the king on h8.
    EXPECT_EQ(pos.occupied[BLACK], square_bit[H8]);
    EXPECT_EQ(pos.fifty, 0);
    EXPECT_TRUE(positionconsistent(pos));
    unmakemove(pos);
    EXPECT_EQ(differences(take_snapshot(), before), "");

    // Black promotes toward rank 1.
    ASSERT_EQ(set_quietly("7k/8/8/8/8/8/6p1/K4N2 b - - 0 1"), 1);
    const snapshot black = take_snapshot();
    ASSERT_EQ(play("g2f1r"), 1);
    EXPECT_EQ(pos.board[F1].piece, ROOK);
    EXPECT_EQ(pos.board[F1].color, BLACK);
    EXPECT_EQ(pos.pawns[BLACK], 0ULL);
    // Taking the f1 knight changes White's material, not Black's, so Black's gain is only the swap
    // of pawn for rook, 500 - 100 = 400.
    EXPECT_EQ(pos.material[BLACK], black.material[BLACK] + 500 - 100);
    EXPECT_TRUE(positionconsistent(pos));
    unmakemove(pos);
    EXPECT_EQ(differences(take_snapshot(), black), "");
}

TEST_F(Rules, ValidMoveAcceptsOnlyPlayableWords) {
    // A word is valid when the board allows its squares and its flags and piece fit the move. The
    // flags seen are 0x01 capture, 0x02 and 0x04 short and long castle, 0x08 en passant, 0x10
    // double step, 0x20 pawn, 0x40 promotion and 0x80 king step. Hence e2e4 needs 0x30, and a king
    // going from e1 to g1 needs 0x02 and not 0x80. For a promotion the piece is the one promoted
    // to, from knight to queen.
    struct row {
        const char *fen;
        const char *from, *to;
        int flags, piece, valid;
    } rows[] = {
        {START, "e2", "e4", 0x30, WHITE_PAWN, 1},
        {START, "e2", "e4", 0x20, WHITE_PAWN, 0}, // a double step needs its flag
        {START, "e2", "e3", 0x30, WHITE_PAWN, 0},
        {START, "e2", "e3", 0x20, KNIGHT, 0},     // wrong piece
        {START, "e3", "e4", 0x20, WHITE_PAWN, 0}, // nothing on e3
        {START, "e7", "e5", 0x30, BLACK_PAWN, 0}, // not the side to move
        {START, "b1", "c3", 0x00, KNIGHT, 1},
        {START, "b1", "c3", 0x00, BISHOP, 0},
        {START, "b1", "c3", 0x80, KNIGHT, 0}, // a king flag on a knight
        {START, "b1", "d2", 0x00, KNIGHT, 0}, // own piece on the target
        {START, "b1", "b3", 0x00, KNIGHT, 0}, // not a knight jump
        {START, "c1", "e3", 0x00, BISHOP, 0}, // blocked
        {START, "d1", "d3", 0x00, QUEEN, 0},
        {START, "e1", "g1", 0x02, KING, 0}, // f1 and g1 occupied
        {START, "e1", "e2", 0x80, KING, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "e3", 0x80, KING, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e5", "d6", 0x29, WHITE_PAWN, 1},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e5", "f6", 0x29, WHITE_PAWN, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e5", "d6", 0x21, WHITE_PAWN, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e1", "g1", 0x02, KING, 1},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e1", "c1", 0x04, KING, 1},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e1", "g1", 0x04, KING, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e1", "g1", 0x80, KING, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e1", "c1", 0x02, KING, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w Qkq d6 0 1", "e1", "g1", 0x02, KING, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e8", "g8", 0x02, KING, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "a1", "a8", 0x01, ROOK, 1},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "a1", "a8", 0x00, ROOK, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "a1", "a7", 0x01, ROOK, 0},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "c5", "d6", 0x29, WHITE_PAWN, 1},
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "c5", "b6", 0x21, WHITE_PAWN, 0},
        {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", "e1", "e8", 0x01, ROOK, 0}, // the king is never taken
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "e8", 0x60, QUEEN, 1},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "e8", 0x60, KNIGHT, 1},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "e8", 0x20, WHITE_PAWN, 0},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "e8", 0x60, KING, 0},
        {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "e8", 0x60, WHITE_PAWN, 0},
        {"k7/8/4P3/8/8/8/8/K7 w - - 0 1", "e6", "e7", 0x60, QUEEN, 0}, // not from the seventh
        {"k7/8/8/8/8/8/4p3/K7 b - - 0 1", "e2", "e1", 0x60, ROOK, 1},
        {"k7/8/8/8/8/8/4p3/K7 b - - 0 1", "e2", "e1", 0x20, BLACK_PAWN, 0},
    };
    for (const row &r : rows) {
        const move m = makemoveword(sq(r.from), sq(r.to), r.flags, r.piece);
        SCOPED_TRACE(std::string(r.fen) + " " + r.from + r.to + " flags " +
                     std::to_string(r.flags));
        ASSERT_EQ(set_quietly(r.fen), 1);
        const snapshot before = take_snapshot();
        EXPECT_EQ(validmove(pos, m), r.valid);
        // Asking about a word must not change the position, whatever the answer is.
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
    // Words whose squares lie outside the board.
    ASSERT_EQ(set_quietly(START), 1);
    // These words must be turned down before their squares are used as places on the board. The
    // first is the zero word, which also stands for "no move" in this file.
    EXPECT_EQ(validmove(pos, makemoveword(0, 0, 0, 0)), 0);
    EXPECT_EQ(validmove(pos, makemoveword(sq("e2"), 0, 0x20, WHITE_PAWN)), 0);
    EXPECT_EQ(validmove(pos, makemoveword(255, 255, 0xFF, 0xFF)), 0);
}

// Pawn words with flag bits the generator never sets together (a corrupted stored move).
// Disabled until validmove compares a pawn word's flags exactly: today it accepts all but the last.
TEST_F(Rules, ValidMoveRefusesStrayPawnFlags) {
    // Each word names a pawn move that the board allows, but with other flags than the generator
    // gives it. 0x28 is en passant without its capture bit, 0x31 is the capture 0x21 with the
    // double-step bit added, 0xA1 adds the king bit, 0x23 and 0x22 add a castling bit, and 0x38 is
    // a double step with the en passant bit.
    struct row {
        const char *fen, *from, *to;
        int flags, piece;
    } rows[] = {
        {"r3k2r/8/8/2PpP3/8/8/8/R3K2R w KQkq d6 0 1", "e5", "d6", 0x28, WHITE_PAWN},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0x31, WHITE_PAWN},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0xA1, WHITE_PAWN},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0x23, WHITE_PAWN},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4", "e5", 0xA0, WHITE_PAWN},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4", "e5", 0x22, WHITE_PAWN},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2", "e4", 0x38, WHITE_PAWN},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.from + r.to + " flags " +
                     std::to_string(r.flags));
        ASSERT_EQ(set_quietly(r.fen), 1);
        EXPECT_EQ(validmove(pos, makemoveword(sq(r.from), sq(r.to), r.flags, r.piece)), 0);
    }
}

TEST_F(Rules, RefusedMoveLeavesEverythingAsItWas) {
    // Every generated move of a position with pins, checks and en passant around: a refused one
    // changes nothing, a made one is taken back exactly.
    const char *fens[] = {
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/8/8/K1pP3r/8/8/8/7k w - c6 0 1",
        "4r1k1/8/8/b7/8/8/3PN3/4K3 w - - 0 1",
    };
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(set_quietly(fen), 1);
        const snapshot before = take_snapshot();
        genmoves(pos);
        // Run once for the whole loop. Each round ends with the position as it was, so the record
        // and the list stay right for the next move.
        checkcondition(pos);
        for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
            const move m = pos.move_stack[i].m;
            SCOPED_TRACE(text_of(m));
            // Holds for refused moves too: validmove asks whether the move fits the board, and
            // only makemove finds out whether it leaves the king attacked.
            EXPECT_EQ(validmove(pos, m), 1);
            if (makemove(pos, m)) {
                EXPECT_TRUE(positionconsistent(pos));
                unmakemove(pos);
            }
            EXPECT_EQ(differences(take_snapshot(), before), "");
        }
    }
}

} // namespace
