// Evaluation: thresholds, attack maps, pawn structure, king danger, piece terms, the driver,
// its cache and the colour symmetry of the whole evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/checktables.h"
#include "eval/eval.h"
#include "eval/pawntables.h"
#include "eval/psqtvalues.h"
#include "eval/sheltertables.h"
#include "position/current.h"
#include "position/position.h"
#include "search/worker.h"
#include "support/support.h"
#include "testmode/testmode.h"

namespace {

// Every weight to 0 (the cache off too); tests then assign the ones they exercise and call
// apply(). Unit tests never read the shipped option.ini.
void zero_weights() {
    resetoptions();
}

// What start-up derives from the weights: piece values, the queen-knight partner bonus and
// the scaled thresholds.
void apply() {
    setpiecevalues(cfg::pawn, cfg::knight, cfg::bishop, cfg::rook, cfg::queen);
    queen_knight_tandem = cfg::bishop + cfg::tandem - cfg::knight;
    scalemobility();
}

// Distinct weights, so that a wrong term shows in the figure.
void distinct_weights() {
    using namespace cfg;
    zero_weights();
    pawn = 100, knight = 310, bishop = 330, rook = 500, queen = 950;
    opening_phase = 6, ending_phase = 2;
    castling = 20, castle_impossible = 15;
    doubled_pawn = 12, isolated_pawn = 10, backward_pawn = 8, passed_pawn = 10;
    weakness_degree = 4, cfg::double_bishop = 30, tandem = 11, outpost = 12;
    knight_bad_mobility = 50, bishop_bad_mobility = 50;
    superprotection = 3, bad_knight = 15, bad_bishop = 14, pawn_in_center = 9;
    piece_on_strong_square = 7, piece_on_open_file = 6, hanging_pawns = 5;
    pawn_majority = 13, weak_square_of_one_color = 17, queen_vs_bad_king = 19;
    center_control = 21;
    apply();
}

constexpr int sq(const char *name) {
    return square_at(name[0] - 'a', name[1] - '0');
}
int s64(const char *name) {
    return sq64[sq(name)];
}

// The colour-mirrored record: ranks flipped, colours and side swapped, rights and en passant
// mirrored.
std::string mirrorfen(const std::string &fen) {
    std::vector<std::string> f;
    size_t p = 0;
    while (p < fen.size()) {
        size_t q = fen.find(' ', p);
        if (q == std::string::npos) q = fen.size();
        f.push_back(fen.substr(p, q - p));
        p = q + 1;
    }
    std::vector<std::string> ranks;
    p = 0;
    while (true) {
        size_t q = f[0].find('/', p);
        ranks.push_back(f[0].substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    std::string out;
    for (size_t r = ranks.size(); r-- > 0;) {
        for (char ch : ranks[r])
            out += isupper(ch) ? char(tolower(ch)) : islower(ch) ? char(toupper(ch)) : ch;
        if (r) out += '/';
    }
    out += f[1] == "w" ? " b " : " w ";
    std::string rights;
    for (char ch : f[2])
        rights += ch == '-' ? ch : isupper(ch) ? char(tolower(ch)) : char(toupper(ch));
    std::string sorted;
    for (char want : std::string("KQkq"))
        if (rights.find(want) != std::string::npos) sorted += want;
    out += sorted.empty() ? "-" : sorted;
    out += ' ';
    if (f[3] == "-")
        out += "-";
    else
        out += std::string(1, f[3][0]) + char('9' - f[3][1] + '0');
    return out;
}

// The FEN record of the current position (board, side, rights, en passant).
std::string currentfen() {
    std::string out;
    const char *letters = ".PpNBRQK";
    for (int rank = 8; rank >= 1; --rank) {
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            const cell &c = pos.board[square_at(file, rank)];
            if (c.piece == EMPTY) {
                ++gap;
                continue;
            }
            if (gap) out += char('0' + gap), gap = 0;
            char ch = letters[c.piece];
            out += c.color == WHITE ? char(toupper(ch)) : char(tolower(ch));
        }
        if (gap) out += char('0' + gap);
        if (rank > 1) out += '/';
    }
    out += pos.side == WHITE ? " w " : " b ";
    std::string rights;
    if (pos.castle & 1) rights += 'K';
    if (pos.castle & 2) rights += 'Q';
    if (pos.castle & 4) rights += 'k';
    if (pos.castle & 8) rights += 'q';
    out += rights.empty() ? "-" : rights;
    out += ' ';
    if (pos.ep)
        out += std::string(1, char('a' + file_of(pos.ep))) + char('0' + rank_of(pos.ep));
    else
        out += '-';
    return out;
}

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class Eval : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_setup(nullptr);
        distinct_weights();
    }
    void TearDown() override { scratch.eval_cache = nullptr; }

    // setboard + phase, as the search and the testing mode do before evaluating.
    void position(const char *fen) {
        setup_position(fen);
        computephase(pos);
    }
    // What eval has done before it calls evalpawns: attack maps and fresh records.
    void prepare_pawns() {
        genattacks(scratch, pos);
        scratch.hanging[0].value = scratch.hanging[1].value = 0;
        for (int f = 0; f < 8; ++f)
            scratch.rear_pawn_row[BLACK][f] = 11, scratch.rear_pawn_row[WHITE][f] = 4;
        scratch.far_wing_pawns[0] = scratch.far_wing_pawns[1] = 0;
    }
    int pawnscore(int c) {
        prepare_pawns();
        return evalpawns(scratch, pos, c);
    }
    // King danger of colour c's king in the current position, after both pawn walks.
    int danger(int c) {
        prepare_pawns();
        evalpawns(scratch, pos, WHITE);
        evalpawns(scratch, pos, BLACK);
        return kingdanger(scratch, pos, pos.piece_list[c][0].square, c);
    }
    // How many of colour c's pieces attack the named square, by the counted maps.
    int attackers(int c, const char *name) {
        return evalbits::attackson(scratch.attack_counts[c], square_bit[sq(name)]);
    }
};

// ---- parameters and thresholds ------------------------------------------------------------------

TEST_F(Eval, MobilityScalingRoundsUpAfterDividing) {
    cfg::bishop_bad_mobility = 100;
    cfg::knight_bad_mobility = 25;
    scalemobility();
    // 7 / 100.0 * 100.0 lies just above 7 and rounds up; 9, 11 and 13 stay.
    EXPECT_EQ(bishop_mobility[s64("a8")], 8);
    EXPECT_EQ(bishop_mobility[s64("h1")], 8);
    EXPECT_EQ(bishop_mobility[s64("b7")], 9);
    EXPECT_EQ(bishop_mobility[s64("c6")], 11);
    EXPECT_EQ(bishop_mobility[s64("d4")], 13);
    // 25 %: bases 2, 3 and 4 give 1; 6 and 8 give 2.
    EXPECT_EQ(knight_mobility[s64("a1")], 1);
    EXPECT_EQ(knight_mobility[s64("b1")], 1);
    EXPECT_EQ(knight_mobility[s64("c1")], 1);
    EXPECT_EQ(knight_mobility[s64("c2")], 2);
    EXPECT_EQ(knight_mobility[s64("e4")], 2);
    // Scaling again starts from the move counts, not from the thresholds.
    scalemobility();
    EXPECT_EQ(bishop_mobility[s64("a8")], 8);
    EXPECT_EQ(knight_mobility[s64("e4")], 2);

    cfg::knight_bad_mobility = 50;
    scalemobility();
    EXPECT_EQ(knight_mobility[s64("a8")], 1);
    EXPECT_EQ(knight_mobility[s64("b8")], 2);
    EXPECT_EQ(knight_mobility[s64("d5")], 4);
}

TEST_F(Eval, ZeroPercentGivesZeroThresholds) {
    zero_weights();
    apply();
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(knight_mobility[i], 0);
        EXPECT_EQ(bishop_mobility[i], 0);
    }
}

// ---- attack maps --------------------------------------------------------------------------------

TEST_F(Eval, AttackMapsOfTheStartingPosition) {
    position(START);
    genattacks(scratch, pos);
    // f3 is empty, so only the g1 knight counts there; the e2 and g2 pawns are not recorded.
    // e2 has king, queen, bishop and knight; d2 also the c1 bishop.
    EXPECT_EQ(attackers(WHITE, "f3"), 1);
    EXPECT_EQ(attackers(WHITE, "e2"), 4);
    EXPECT_EQ(attackers(WHITE, "d2"), 4);
    EXPECT_EQ(attackers(BLACK, "f6"), 1);
    EXPECT_EQ(attackers(BLACK, "e2"), 0);
    EXPECT_EQ(scratch.double_bishop[WHITE], 3);
    EXPECT_EQ(scratch.double_bishop[BLACK], 3);
    for (int c : {BLACK, WHITE}) {
        EXPECT_EQ(scratch.pawns_on_color[c][DARK], 4);
        EXPECT_EQ(scratch.pawns_on_color[c][LIGHT], 4);
    }
}

TEST_F(Eval, PawnsAttackOnlyOccupiedSquaresAndSlidersStopAtTheFirstPiece) {
    position("4k3/8/8/5n2/4P3/8/P7/RN2K3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(attackers(WHITE, "d5"), 0);
    EXPECT_EQ(attackers(WHITE, "f5"), 1);
    // The a1 rook stops at a2 and b1: nothing of White's reaches a3 or c1 through them.
    EXPECT_EQ(attackers(WHITE, "a2"), 1);
    EXPECT_EQ(attackers(WHITE, "b1"), 1);
    EXPECT_EQ(attackers(WHITE, "a3"), 1); // the b1 knight
    EXPECT_EQ(attackers(WHITE, "c1"), 0);
    EXPECT_EQ(attackers(WHITE, "a4"), 0);
}

// The multiply-and-shift tables answer as the line attacks on any occupancy, whatever stands
// off the slider's lines or on the edges.
TEST_F(Eval, SliderTablesAgreeWithTheLineAttacks) {
    ASSERT_TRUE(evalbits::rooks.consistent) << "a rook factor maps two occupancies to one index";
    uint64_t r = 0x9e3779b97f4a7c15ull; // fixed seed
    for (int b = 0; b < 64; ++b)
        for (int i = 0; i < 2000; ++i) {
            r ^= r << 13, r ^= r >> 7, r ^= r << 17;
            const uint64_t occ = i % 2 ? r : r & (r >> 7); // dense and sparse boards
            ASSERT_EQ(evalbits::bishopattack(b, occ), evalbits::bishoplines(b, occ))
                << "bishop on bit " << b << " occupancy " << occ;
            ASSERT_EQ(evalbits::rookattack(b, occ), evalbits::rooklines(b, occ))
                << "rook on bit " << b << " occupancy " << occ;
        }
}

TEST_F(Eval, BishopSquareColours) {
    struct {
        const char *fen;
        int expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 3}, // c1 dark, f1 light
        {"4k3/8/8/8/8/8/8/2B1K3 w - -", 2},
        {"4k3/8/8/8/8/8/8/4KB2 w - -", 1},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", 0}, // queens do not count
    };
    for (auto &c : cases) {
        position(c.fen);
        genattacks(scratch, pos);
        EXPECT_EQ(scratch.double_bishop[WHITE], c.expected) << c.fen;
    }
    EXPECT_EQ(square_color[s64("a8")], LIGHT);
    EXPECT_EQ(square_color[s64("h1")], LIGHT);
    EXPECT_EQ(square_color[s64("a1")], DARK);
    EXPECT_EQ(square_color[s64("h8")], DARK);
}

TEST_F(Eval, UnknownPieceCodeIsReportedAndSkipped) {
    position("4k3/8/8/8/8/8/8/R3K3 w - -");
    pos.board[A1].piece = 9;
    std::string out = capture([] { genattacks(scratch, pos); });
    EXPECT_EQ(out, "Unexpected piece name.\n");
    EXPECT_EQ(attackers(WHITE, "a2"), 0);
    EXPECT_EQ(attackers(WHITE, "e2"), 1); // the pass went on with the king
    out = capture([] { eval(scratch, pos, 0); });
    EXPECT_NE(out.find("Bad white piece type detect in eval(): 9"), std::string::npos) << out;
    pos.board[A1].piece = ROOK;
}

// ---- pawn structure -----------------------------------------------------------------------------

TEST_F(Eval, PassedWingPawnStopCheckOnlyWhenFarWing) {
    zero_weights();
    cfg::passed_pawn = 10;
    cfg::weakness_degree = 4;
    apply();
    // A black knight on a5 holds the stop square of the a4 pawn.
    position("4k3/8/8/n7/P7/8/8/6K1 w - -"); // king on g1: castled short, a4 is far wing
    EXPECT_EQ(pawnscore(WHITE), -4);
    EXPECT_EQ(scratch.far_wing_pawns[WHITE], 1);
    position("4k3/8/8/n7/P7/8/8/4K3 w - -"); // not castled: other wing, no check
    EXPECT_EQ(pawnscore(WHITE), 0);
    EXPECT_EQ(scratch.far_wing_pawns[WHITE], 0);
    position("4k3/8/8/P7/8/8/8/6K1 w - -"); // relative rank 5 is rewarded
    EXPECT_EQ(pawnscore(WHITE), 4 * 10);
}

TEST_F(Eval, BlackCentrePassedPawn) {
    zero_weights();
    cfg::passed_pawn = 10;
    cfg::pawn_in_center = 9;
    cfg::superprotection = 3;
    apply();
    position("4k3/8/8/3p4/8/8/8/4K3 w - -");
    EXPECT_EQ(pawnscore(BLACK), 3 * 10 + 9);
    // A knight on e6 does not defend d5; one on c7 does and adds one superprotection.
    position("4k3/8/4n3/3p4/8/8/8/4K3 w - -");
    EXPECT_EQ(pawnscore(BLACK), 3 * 10 + 9);
    position("4k3/2n5/8/3p4/8/8/8/4K3 w - -");
    EXPECT_EQ(pawnscore(BLACK), 3 * 10 + 9 + 3);
}

TEST_F(Eval, PawnAboutToQueenRaisesHanging) {
    position("4k3/6P1/8/8/8/8/8/4K3 w - -");
    pawnscore(WHITE);
    EXPECT_EQ(scratch.hanging[BLACK].value, cfg::queen);
    EXPECT_EQ(scratch.hanging[BLACK].square, sq("g7"));
    EXPECT_EQ(scratch.hanging[WHITE].value, 0);
    // Attacked by the black king: the owner has the queen's value at stake.
    position("5k2/6P1/8/8/8/8/8/4K3 w - -");
    pawnscore(WHITE);
    EXPECT_EQ(scratch.hanging[WHITE].value, cfg::queen);
    EXPECT_EQ(scratch.hanging[WHITE].square, sq("g7"));
    // Blocked promotion square: an attacked pawn is only worth a pawn.
    position("6n1/5kP1/8/8/8/8/8/4K3 w - -");
    pawnscore(WHITE);
    EXPECT_EQ(scratch.hanging[WHITE].value, cfg::pawn);
    EXPECT_EQ(scratch.hanging[BLACK].value, 0);
}

TEST_F(Eval, HangingKeepsTheFirstOfEqualValues) {
    position("4k3/1P4P1/8/8/8/8/8/4K3 w - -");
    pawnscore(WHITE);
    const int first = pos.board[sq("b7")].slot < pos.board[sq("g7")].slot ? sq("b7") : sq("g7");
    EXPECT_EQ(scratch.hanging[BLACK].value, cfg::queen);
    EXPECT_EQ(scratch.hanging[BLACK].square, first);
}

TEST_F(Eval, DoubledPawnIsTheOneBehind) {
    zero_weights();
    cfg::doubled_pawn = 12;
    apply();
    // Black f5 makes e4 (not e5) a pawn that is not passed; only that one is tested, and it is
    // the doubled one: -12 and its square value 4.
    position("4k3/8/8/4Pp2/4P3/8/8/4K3 w - -");
    EXPECT_EQ(pawnscore(WHITE), 4 - 12);
    // White d5 stands beside e5 only, so the black e5 pawn is not passed and is the doubled one.
    position("4k3/8/8/3Pp3/4p3/8/8/4K3 w - -");
    EXPECT_EQ(pawnscore(BLACK), 4 - 12);
}

TEST_F(Eval, WeakPawnPaysForHeldStopAndThenForBeingAttacked) {
    zero_weights();
    cfg::weakness_degree = 1;
    apply();
    // An isolated e4 pawn (not passed because of d7, square value 4); a knight on f7 attacks
    // its stop square e5, a knight on f6 attacks the pawn itself.
    struct {
        const char *fen;
        int expected;
    } cases[] = {
        {"4k3/3p1n2/5n2/8/4P3/8/8/4K3 w - -", 4 - 2}, // stop held and attacked
        {"4k3/3p1n2/8/8/4P3/8/8/4K3 w - -", 4 - 1},   // stop held only
        {"4k3/3p4/5n2/8/4P3/8/8/4K3 w - -", 4},       // attacked, stop free: nothing
        {"4k3/5n2/5n2/8/4P3/8/8/4K3 w - -", -1},      // passed: only its stop check
    };
    for (auto &c : cases) {
        position(c.fen);
        EXPECT_EQ(pawnscore(WHITE), c.expected) << c.fen;
    }
}

TEST_F(Eval, FileRecords) {
    position("4k3/2p5/8/2p5/2P5/8/2P5/4K3 w - -");
    prepare_pawns();
    evalpawns(scratch, pos, WHITE);
    evalpawns(scratch, pos, BLACK);
    EXPECT_EQ(scratch.rear_pawn_row[WHITE][2], 10);
    EXPECT_EQ(scratch.rear_pawn_row[BLACK][2], 5);
    EXPECT_EQ(scratch.rear_pawn_row[WHITE][3], 4);
    EXPECT_EQ(scratch.rear_pawn_row[BLACK][3], 11);

    position("4k3/8/8/8/8/8/8/4K3 w - -");
    prepare_pawns();
    EXPECT_EQ(evalpawns(scratch, pos, WHITE), 0);
    EXPECT_EQ(evalpawns(scratch, pos, BLACK), 0);
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(scratch.rear_pawn_row[WHITE][f], 4);
        EXPECT_EQ(scratch.rear_pawn_row[BLACK][f], 11);
    }
}

TEST_F(Eval, BadPawnColourIsReported) {
    position(START);
    prepare_pawns();
    int r = 1;
    EXPECT_EQ(capture([&] { r = evalpawns(scratch, pos, 2); }), "Bad pawn type on board.\n");
    EXPECT_EQ(r, 0);
}

// ---- king danger --------------------------------------------------------------------------------

TEST_F(Eval, CastledKingShelter) {
    position("6k1/5ppp/8/8/8/8/5PPP/6K1 w - -");
    pos.phase[WHITE] = pos.phase[BLACK] = 7; // before the end game, whatever the material
    EXPECT_EQ(danger(WHITE), 0);
    position("6k1/5pp1/8/8/8/8/5PP1/6K1 w - -");
    pos.phase[WHITE] = pos.phase[BLACK] = 7;
    EXPECT_EQ(danger(WHITE), 30); // open h-file: shelter own 0, enemy 7 = 5
    // Not castled: no shelter term, however open the files.
    position("4k3/8/8/8/8/8/8/4K3 w - -");
    pos.phase[WHITE] = pos.phase[BLACK] = 7;
    EXPECT_EQ(danger(WHITE), 1); // king_table[e1] = 1
}

TEST_F(Eval, KingOnTheEdgeFileCountsTwoFiles) {
    // h1: king table 2, g- and h-files sheltered (0 each); nothing for the file beyond h.
    position("k7/6pp/8/8/8/8/6PP/7K w - -");
    pos.phase[WHITE] = pos.phase[BLACK] = 7;
    EXPECT_EQ(danger(WHITE), 2);
    // a8 mirrored for Black, with the a- and b-files open on both sides: 2 + 5 + 5 = 12.
    position("k7/8/8/8/8/8/8/7K w - -");
    pos.phase[WHITE] = pos.phase[BLACK] = 7;
    EXPECT_EQ(danger(BLACK), 150);
}

TEST_F(Eval, EndGameKingTable) {
    position("4k3/8/8/8/4K3/8/8/8 w - -");
    pos.phase[WHITE] = 2; // ending_phase is 2
    EXPECT_EQ(danger(WHITE), 0);
    position("4k3/8/8/8/8/8/8/K7 w - -"); // castled long by its file
    pos.phase[WHITE] = 0;
    EXPECT_EQ(danger(WHITE), 30); // danger_table[5]
}

TEST_F(Eval, AttackedSquaresAroundTheKing) {
    // Black rook on e8 attacks e2 straight in front of the e1 king; only the king defends it.
    position("4r1k1/8/8/8/8/8/8/4K3 w - -");
    pos.phase[WHITE] = 7;
    EXPECT_EQ(danger(WHITE), 70); // danger_table[1 + 6]
    // A white knight on e2, defended by the c1 knight: 2.
    position("4r1k1/8/8/8/8/8/4N3/2N1K3 w - -");
    pos.phase[WHITE] = 7;
    genattacks(scratch, pos);
    ASSERT_NE(attackers(BLACK, "e2"), 0);
    EXPECT_EQ(danger(WHITE), 4); // danger_table[1 + 2]
}

TEST_F(Eval, DangerIndexAboveTheTableUsesItsLastEntry) {
    // Castled king on e5 with no pawns: 4 + 3 x 5; every neighbour attacked and undefended: 22.
    position("7k/8/8/4K3/8/8/8/8 w - -");
    pos.phase[WHITE] = 7;
    prepare_pawns();
    pos.castled = 1;
    scratch.attacked_by[BLACK] = ~0ull, scratch.defended_by[WHITE] = 0;
    EXPECT_EQ(kingdanger(scratch, pos, sq("e5"), WHITE), 600);
}

// ---- piece terms --------------------------------------------------------------------------------

TEST_F(Eval, BadKnightThresholds) {
    zero_weights();
    cfg::bad_knight = 15;
    cfg::knight_bad_mobility = 50;
    cfg::opening_phase = 6;
    apply();
    // Knight on e4 (threshold 4): d2, f2, c3 and g3 blocked leaves four safe squares: bad.
    position("7k/8/8/8/4N3/2P3P1/3P1P2/K7 w - -");
    pos.phase[WHITE] = 5;
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("e4"), WHITE), 4 - 15);
    position("7k/8/8/8/4N3/2P5/3P1P2/K7 w - -"); // five safe squares
    pos.phase[WHITE] = 5;
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("e4"), WHITE), 4);
    // In the opening the test is not made.
    position("7k/8/8/8/4N3/2P3P1/3P1P2/K7 w - -");
    pos.phase[WHITE] = 6;
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("e4"), WHITE), 4);
}

TEST_F(Eval, KnightWithNoEmptyTargetIsBadEvenAtThresholdZero) {
    zero_weights();
    cfg::bad_knight = 15;
    cfg::knight_bad_mobility = 0;
    cfg::opening_phase = 6;
    apply();
    position("k7/8/8/8/8/1P6/2P5/N6K w - -");
    pos.phase[WHITE] = 0;
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, A1, WHITE), -5 - 15);
}

TEST_F(Eval, SquaresCoveredOnlyByEnemyPawnsCountAsSafe) {
    zero_weights();
    cfg::bad_knight = 15;
    cfg::knight_bad_mobility = 50;
    cfg::opening_phase = 6;
    apply();
    // Knight on e4 (threshold 4) with d2, f2 and c3 blocked: d6, f6, c5, g5 and g3 are empty.
    // d6 and f6 are covered by the e7 pawn, which records nothing on empty squares: five safe
    // squares, not bad.
    position("7k/4p3/8/8/4N3/2P5/3P1P2/K7 w - -");
    pos.phase[WHITE] = 5;
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("e4"), WHITE), 4);
    // A black knight on b7 really covers c5 and d6: three safe squares left, bad.
    position("7k/1n2p3/8/8/4N3/2P5/3P1P2/K7 w - -");
    pos.phase[WHITE] = 5;
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("e4"), WHITE), 4 - 15);
}

// Mobility counts the squares a piece reaches that hold no piece of its own and no enemy pawn
// attacks; enemy pieces may be taken, and sliders stop at the first piece either way.
TEST_F(Eval, MobilityCountsSafeSquaresPerPieceType) {
    struct mobility_case {
        const char *fen;
        int white[4], black[4]; // knight, bishop, rook and queen squares
    } cases[] = {
        // Knight a1: b3 and c2; the rook a1 up the file and along to the king.
        {"4k3/8/8/8/8/8/8/N3K3 w - -", {2, 0, 0, 0}, {0, 0, 0, 0}},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", {0, 0, 10, 0}, {0, 0, 0, 0}},
        // The queen a1 adds the long diagonal to the rook's squares.
        {"4k3/8/8/8/8/8/8/Q3K3 w - -", {0, 0, 0, 17}, {0, 0, 0, 0}},
        // An enemy pawn on b3 may be taken, but it covers c2 (and a2).
        {"4k3/8/8/8/8/1p6/8/N3K3 w - -", {1, 0, 0, 0}, {0, 0, 0, 0}},
        // The bishop a1 behind its own pawn has nowhere to go. The black bishop h8 may take
        // that pawn, but c3, which it covers, is not safe; the a8 knight has b6 and c7.
        {"n3k2b/8/8/8/8/8/1P6/B3K3 w - -", {0, 0, 0, 0}, {2, 5, 0, 0}},
    };
    zero_weights();
    cfg::mobility_knight = 1, cfg::mobility_bishop = 100, cfg::mobility_rook = 10000;
    cfg::mobility_queen = 1000000;
    apply();
    const auto weighted = [](const int(&n)[4]) {
        return n[0] + 100 * n[1] + 10000 * n[2] + 1000000 * n[3];
    };
    for (const mobility_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        genattacks(scratch, pos);
        int white, black;
        mobilities(scratch, white, black);
        EXPECT_EQ(white, weighted(c.white));
        EXPECT_EQ(black, weighted(c.black));
    }
    // In the driver the term is the side to move's count less the other's.
    position("n3k2b/8/8/8/8/8/1P6/B3K3 b - -");
    const int with = eval(scratch, pos, 0);
    cfg::mobility_knight = cfg::mobility_bishop = cfg::mobility_rook = cfg::mobility_queen = 0;
    EXPECT_EQ(with - eval(scratch, pos, 0), weighted({2, 5, 0, 0}));
}

// The tempo counts for whichever side is to move, so the two views differ by twice its value.
TEST_F(Eval, TempoGoesToTheSideToMove) {
    distinct_weights();
    for (const char *fen : {"r3k2r/pp3ppp/2n5/3p4/3P4/2N5/PP3PPP/R3K2R w KQkq -",
                            "r3k2r/pp3ppp/2n5/3p4/3P4/2N5/PP3PPP/R3K2R b KQkq -"}) {
        SCOPED_TRACE(fen);
        cfg::tempo = 0;
        position(fen);
        const int without = eval(scratch, pos, 0);
        cfg::tempo = 17;
        EXPECT_EQ(eval(scratch, pos, 0), without + 17);
    }
}

// The piece-square term reads White's men on their squares and Black's mirrored, so that the
// kings of e1 and e8 cancel; it blends the two values by the material (a knight alone is 1 of
// 24 middlegame) and scales the blend by its key, in percent.
TEST_F(Eval, PieceSquaresMirrorBlackBlendByMaterialAndScaleWithTheirKey) {
    const auto &b1 = psqt_values[1][57];
    const int blended = (b1[0] * 1 + b1[1] * 23) / 24;
    const struct {
        const char *fen;
        int sign;
    } cases[] = {{"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", 1}, {"1n2k3/8/8/8/8/8/8/4K3 w - - 0 1", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        genattacks(scratch, pos);
        for (int percent : {0, 100, 250}) {
            cfg::piece_square_tables = percent;
            EXPECT_EQ(piecesquares(scratch, pos, materialphase(pos)),
                      c.sign * blended * percent / 100);
        }
        cfg::piece_square_tables = 0;
        const int without = eval(scratch, pos, 0);
        cfg::piece_square_tables = 100;
        EXPECT_EQ(eval(scratch, pos, 0), without + c.sign * blended);
        cfg::piece_square_tables = 0;
    }
}

// Each piece's mobility index is its type's first index plus its count of safe squares (a
// queen's held at MOBILITY_QUEEN_CAP), and the term sums the table's values at them.
TEST_F(Eval, MobilityTablesIndexEachPieceByItsSafeSquares) {
    EXPECT_EQ(mobilityindex(KNIGHT, 8), 8);
    EXPECT_EQ(mobilityindex(BISHOP, 0), 9);
    EXPECT_EQ(mobilityindex(ROOK, 14), 37);
    EXPECT_EQ(mobilityindex(QUEEN, 27), MOBILITY_VALUES - 1);
    // Knight a1: b3 and c2, which the pawn b4 does not attack. Rook h8: h7 to h1 and g8 to b8,
    // its own king holding a8.
    position("k6r/8/8/8/1p6/8/8/N3K3 w - - 0 1");
    genreach(scratch, pos);
    ASSERT_EQ(scratch.mobility_pieces[WHITE], 1);
    EXPECT_EQ(scratch.mobility_index[WHITE][0], mobilityindex(KNIGHT, 2));
    ASSERT_EQ(scratch.mobility_pieces[BLACK], 1);
    EXPECT_EQ(scratch.mobility_index[BLACK][0], mobilityindex(ROOK, 7 + 6));
    const int knight = mobilityindex(KNIGHT, 2), rook = mobilityindex(ROOK, 13);
    cfg::mobility_tables = 100;
    EXPECT_EQ(mobilitytables(scratch, 0), mobility_values[knight][1] - mobility_values[rook][1]);
    EXPECT_EQ(mobilitytables(scratch, FULL_MATERIAL_PHASE),
              mobility_values[knight][0] - mobility_values[rook][0]);
    cfg::mobility_tables = 0;
}

// The king attack scores the square of the units of the pieces that reach the enemy king's
// square or the squares around it (5 per square for a queen, 3 for a rook, 2 for a minor), once
// two pieces take part and the attacker has a queen; king_attack 100 makes it units squared.
TEST_F(Eval, KingAttackGrowsWithTheSquareOfTheUnitsOnTheZone) {
    struct attack_case {
        const char *fen;
        int units, attackers, bonus; // of the side attacking the king on g8 (g1 for Black)
    } cases[] = {
        // The queen a1 reaches g7 and h8: one piece alone is no attack.
        {"6k1/8/8/8/8/8/8/Q3K3 w - -", 10, 1, 0},
        // The knight h5 joins it on g7.
        {"6k1/8/8/7N/8/8/8/Q3K3 w - -", 12, 2, 144},
        // The same for Black against the king on g1.
        {"q3k3/8/8/8/7n/8/8/6K1 b - -", 12, 2, 144},
        // A pawn on g7 stops the queen's diagonal there.
        {"6k1/6p1/8/7N/8/8/8/Q3K3 w - -", 7, 2, 49},
        // The rook a7 takes f7, g7 and h7, but without a queen there is no attack.
        {"6k1/R7/8/7N/8/8/8/4K3 w - -", 11, 2, 0},
        // Queen, rook, knight and the bishop h6 (g7, f8): 25 units, held at the cap.
        {"6k1/R7/7B/7N/8/8/8/Q3K3 w - -", 25, 4, 500},
    };
    zero_weights();
    cfg::king_attack = 100;
    apply();
    for (const attack_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        genattacks(scratch, pos);
        const int attacker = pos.side;
        EXPECT_EQ(scratch.king_zone_units[attacker], c.units);
        EXPECT_EQ(scratch.king_zone_attackers[attacker], c.attackers);
        int attacks[2];
        kingattacks(scratch, pos, attacks[WHITE], attacks[BLACK]);
        EXPECT_EQ(attacks[attacker], c.bonus);
        EXPECT_EQ(attacks[attacker ^ 1], 0);
    }
    // In the driver the term counts for the side that attacks.
    position("6k1/8/8/7N/8/8/8/Q3K3 b - -");
    const int with = eval(scratch, pos, 0);
    cfg::king_attack = 0;
    EXPECT_EQ(with - eval(scratch, pos, 0), -144);
}

// The king-attack index is the attacker's units, held at the cap, in the half of the table for
// a side with its queen or without; the term takes each side's value at its index.
TEST_F(Eval, KingAttackTablesIndexTheUnitsByTheAttackersQueen) {
    EXPECT_EQ(kingattackindex(0, false), 0);
    EXPECT_EQ(kingattackindex(40, false), KING_ATTACK_UNIT_CAP);
    EXPECT_EQ(kingattackindex(12, true), KING_ATTACK_VALUES / 2 + 12);
    EXPECT_EQ(kingattackindex(40, true), KING_ATTACK_VALUES - 1);
    // White's queen and knight: 12 units (the test above); Black's rook h8 reaches nothing of
    // the zone around e1, so 0 units and no queen.
    position("6kr/8/8/7N/8/8/8/Q3K3 w - -");
    genreach(scratch, pos);
    EXPECT_EQ(kingattackindexof(scratch, pos, WHITE), kingattackindex(12, true));
    EXPECT_EQ(kingattackindexof(scratch, pos, BLACK), kingattackindex(0, false));
    const int white = kingattackindex(12, true), black = kingattackindex(0, false);
    cfg::king_attack_tables = 100;
    EXPECT_EQ(kingattacktables(scratch, pos, 0),
              king_attack_values[white][1] - king_attack_values[black][1]);
    EXPECT_EQ(kingattacktables(scratch, pos, FULL_MATERIAL_PHASE),
              king_attack_values[white][0] - king_attack_values[black][0]);
    cfg::king_attack_tables = 0;
}

// Threats cost a colour per knight, bishop, rook or queen that an enemy pawn attacks, per such
// piece that the enemy attacks and nothing of its own (its king included) defends, and per
// rook or queen that an enemy knight or bishop attacks.
TEST_F(Eval, ThreatsCountPiecesAttackedByPawnsUndefendedOrHeavyUnderMinors) {
    struct threat_case {
        const char *fen;
        int by_pawn, hanging, by_minor; // of the colour under threat
    } cases[] = {
        // The knight e4, attacked by the pawn d5, with nothing defending it.
        {"4k3/8/8/3p4/4N3/8/8/4K3 w - -", 1, 1, 0},
        // The pawn f3 defends it; so does its king a knight on d2.
        {"4k3/8/8/3p4/4N3/5P2/8/4K3 w - -", 1, 0, 0},
        {"4k3/8/8/8/8/2p5/3N4/4K3 w - -", 1, 0, 0},
        // The bishop c3 attacks the rook a1; the knight e3 attacks Black's queen d5.
        {"4k3/8/8/8/8/2b5/8/R3K3 w - -", 0, 1, 1},
        {"4k3/8/8/3q4/8/4N3/8/4K3 b - -", 0, 1, 1},
        // A rook attacked by a rook is no minor's threat, and defended it is none at all.
        {"rk6/8/8/8/8/8/8/RK6 w - -", 0, 0, 0},
    };
    zero_weights();
    cfg::threat_by_pawn = 1, cfg::threat_hanging = 100, cfg::threat_by_minor = 10000;
    apply();
    for (const threat_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        genattacks(scratch, pos);
        int penalty[2];
        threats(scratch, pos, penalty[WHITE], penalty[BLACK]);
        EXPECT_EQ(penalty[pos.side], c.by_pawn + 100 * c.hanging + 10000 * c.by_minor);
        EXPECT_EQ(penalty[pos.side ^ 1], 0);
    }
    // In the driver the term counts against the colour under threat.
    position("4k3/8/8/3p4/4N3/8/8/4K3 w - -");
    const int with = eval(scratch, pos, 0);
    cfg::threat_by_pawn = cfg::threat_hanging = cfg::threat_by_minor = 0;
    EXPECT_EQ(with - eval(scratch, pos, 0), -101);
}

// The threat tables index each attacked man by its type, the least valuable type attacking it
// (pawn, minor, rook, queen, king), whether its side defends it and whether its side is to
// move; the term takes White's values less Black's.
TEST_F(Eval, ThreatTablesIndexEachAttackedManByItsLeastValuableAttacker) {
    struct threat_case {
        const char *fen;
        std::vector<int> white, black; // the indices listed for each colour's men
    } cases[] = {
        // The knight e4 under the pawn d5, undefended, White to move.
        {"4k3/8/8/3p4/4N3/8/8/4K3 w - -", {threatindex(VICTIM_KNIGHT, BY_PAWN, false, true)}, {}},
        // The queen d5 under the knight e3, Black to move.
        {"4k3/8/8/3q4/8/4N3/8/4K3 b - -", {}, {threatindex(VICTIM_QUEEN, BY_MINOR, false, true)}},
        // Each rook under the other, each defended by its king.
        {"rk6/8/8/8/8/8/8/RK6 w - -",
         {threatindex(VICTIM_ROOK, BY_ROOK, true, true)},
         {threatindex(VICTIM_ROOK, BY_ROOK, true, false)}},
        // The pawn e2 under the king alone; the knight a8 under the queen h1.
        {"n3k3/8/8/8/8/8/4p3/4K2Q w - -",
         {},
         {threatindex(VICTIM_PAWN, BY_KING, false, false),
          threatindex(VICTIM_KNIGHT, BY_QUEEN, false, false)}},
        // The rook d4 under the queen d8 and the pawn c5: the pawn is the least valuable. The
        // rook in turn attacks the queen, which its king defends.
        {"3qk3/8/8/2p5/3R4/8/8/4K3 w - -",
         {threatindex(VICTIM_ROOK, BY_PAWN, false, true)},
         {threatindex(VICTIM_QUEEN, BY_ROOK, true, false)}},
    };
    for (const threat_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        genreach(scratch, pos);
        for (const int colour : {WHITE, BLACK}) {
            uint8_t listed[MAX_MOBILE_PIECES];
            const int n = threatindices(scratch, pos, colour, listed);
            EXPECT_EQ(std::vector<int>(listed, listed + n), colour == WHITE ? c.white : c.black);
        }
    }
    position("rk6/8/8/8/8/8/8/RK6 w - -");
    genreach(scratch, pos);
    const int white = threatindex(VICTIM_ROOK, BY_ROOK, true, true);
    const int black = threatindex(VICTIM_ROOK, BY_ROOK, true, false);
    cfg::threat_tables = 100;
    EXPECT_EQ(threattables(scratch, pos, 0), threat_values[white][1] - threat_values[black][1]);
    EXPECT_EQ(threattables(scratch, pos, FULL_MATERIAL_PHASE),
              threat_values[white][0] - threat_values[black][0]);
    cfg::threat_tables = 0;
}

// Check tables: each piece type with a safe square from which it would check the enemy king, by
// how many such squares (three and more share a value) and whether its side is to move. A
// square the king's side attacks is not safe.
TEST_F(Eval, CheckTablesIndexEachPieceTypesSafeChecks) {
    constexpr int KNIGHT_CHECK = 0, BISHOP_CHECK = 1, ROOK_CHECK = 2, QUEEN_CHECK = 3;
    struct check_case {
        const char *fen;
        std::vector<int> white, black;
    } cases[] = {
        // The queen d1 checks from a4 and e2; d7 and d8 touch the king. The knight f3 has none.
        {"4k3/8/8/8/8/5N2/8/3QK3 w - -", {checkindex(QUEEN_CHECK, 2, true)}, {}},
        // The knight e4 checks from d6 and f6, the bishop b3 from a4 (f7 touches the king).
        {"4k3/8/8/8/4N3/1B6/8/4K3 b - -",
         {checkindex(KNIGHT_CHECK, 2, false), checkindex(BISHOP_CHECK, 1, false)},
         {}},
        // The queen d5 has seven checks, counted as three; the rook a8 checks from a1.
        {"r3k3/8/8/3Q4/8/8/8/4K3 w - -",
         {checkindex(QUEEN_CHECK, 3, true)},
         {checkindex(ROOK_CHECK, 1, false)}},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        genreach(scratch, pos);
        for (const int colour : {WHITE, BLACK}) {
            uint8_t listed[CHECK_MAX_TERMS];
            const int n = checkindices(scratch, pos, colour, listed);
            EXPECT_EQ(std::vector<int>(listed, listed + n), colour == WHITE ? c.white : c.black);
        }
    }
    EXPECT_EQ(checkindex(QUEEN_CHECK, 7, true), checkindex(QUEEN_CHECK, 3, true));
    // The evaluation counts the attacks the term reads once the term is on.
    cfg::check_tables = 100;
    position(cases[2].fen);
    eval(scratch, pos, 0);
    const int white = checkindex(QUEEN_CHECK, 3, true), black = checkindex(ROOK_CHECK, 1, false);
    EXPECT_EQ(checktables(scratch, pos, 0), check_values[white][1] - check_values[black][1]);
    EXPECT_EQ(checktables(scratch, pos, FULL_MATERIAL_PHASE),
              check_values[white][0] - check_values[black][0]);
    cfg::check_tables = 0;
}

// The passer tables index each passed pawn by its advance (1 on the second rank to 6 on the
// seventh) and the state of its path, and by that advance with each king's distance to its stop
// square, from 6 up one value.
TEST_F(Eval, PasserTablesIndexEachPassedPawnByAdvancePathAndKings) {
    constexpr int OWN = PASSER_OWN_KING, ENEMY = PASSER_ENEMY_KING;
    struct passer_case {
        const char *fen;
        std::vector<int> white, black;
    } cases[] = {
        // e2: the stop square e3 is safe, but the king e8 stands further ahead.
        {"4k3/8/8/8/8/8/4P3/4K3 w - -",
         {passerpathindex(1, PATH_HELD), passerkingindex(OWN, 1, 2), passerkingindex(ENEMY, 1, 5)},
         {}},
        // e7 with a free path; the own king is 7 from e8, the enemy king 6.
        {"8/4P3/8/8/8/8/k7/4K3 w - -",
         {passerpathindex(6, PATH_FREE), passerkingindex(OWN, 6, 7), passerkingindex(ENEMY, 6, 6)},
         {}},
        // e3: the knight d6 attacks the stop square e4.
        {"4k3/8/3n4/8/8/4P3/8/4K3 w - -",
         {passerpathindex(2, PATH_ATTACKED), passerkingindex(OWN, 2, 3),
          passerkingindex(ENEMY, 2, 4)},
         {}},
        // Black's e2, its stop square e1 taken by the White king.
        {"4k3/8/8/8/8/8/4p3/4K3 b - -",
         {},
         {passerpathindex(6, PATH_TAKEN), passerkingindex(OWN, 6, 7),
          passerkingindex(ENEMY, 6, 0)}},
        // Pawns that face each other on one file are not passed.
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - -", {}, {}},
    };
    for (const passer_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        eval(scratch, pos, 0);
        for (const int colour : {WHITE, BLACK}) {
            uint8_t listed[PASSER_MAX_TERMS];
            const int n = passerindices(scratch, pos, colour, listed);
            EXPECT_EQ(std::vector<int>(listed, listed + n), colour == WHITE ? c.white : c.black);
        }
    }
    EXPECT_EQ(passerkingindex(OWN, 6, 7), passerkingindex(OWN, 6, 6));
    position("8/4P3/8/8/8/8/k7/4K3 w - -");
    eval(scratch, pos, 0);
    int sum[2] = {};
    for (const int i : cases[1].white)
        for (int ph = 0; ph < 2; ++ph) sum[ph] += passer_values[i][ph];
    cfg::passer_tables = 100;
    EXPECT_EQ(passertables(scratch, pos, 0), sum[1]);
    EXPECT_EQ(passertables(scratch, pos, FULL_MATERIAL_PHASE), sum[0]);
    cfg::passer_tables = 0;
}

// Pawn tables: each pawn by its advance (1 on the second rank), a pawn beside it, the pawns
// that defend it and an enemy pawn ahead on its file; each isolated, backward or doubled pawn
// by its file folded to a-d. Lowest bit first: a rank from the h-file.
TEST_F(Eval, PawnTablesIndexEachPawnByAdvanceShapeAndWeakness) {
    constexpr int ISOLATED = PAWN_ISOLATED, BACKWARD = PAWN_BACKWARD;
    struct pawn_case {
        const char *fen;
        std::vector<int> white, black;
    } cases[] = {
        // c3 alone; e4 beside d4 and facing e5; d4 beside e4, defended by c3. e5 is isolated.
        {"4k3/8/8/4p3/3PP3/2P5/8/4K3 w - -",
         {pawnshapeindex(2, false, 0, false), pawnshapeindex(3, true, 0, true),
          pawnshapeindex(3, true, 1, false)},
         {pawnshapeindex(3, false, 0, true), pawnweaknessindex(ISOLATED, 3, true)}},
        // a2 and a3 isolated, a2 doubled behind a3; e3 backward, its stop square e4 attacked by
        // f5 and no pawn on d or f at or behind it; d4 defended by e3.
        {"4k3/8/8/5p2/3P4/P3P3/P7/4K3 w - -",
         {pawnshapeindex(1, false, 0, false), pawnweaknessindex(ISOLATED, 0, false),
          pawndoubledindex(0), pawnshapeindex(2, false, 0, false),
          pawnweaknessindex(BACKWARD, 3, false), pawnshapeindex(2, false, 0, false),
          pawnweaknessindex(ISOLATED, 0, false), pawnshapeindex(3, false, 1, false)},
         {pawnshapeindex(3, false, 0, false), pawnweaknessindex(ISOLATED, 2, false)}},
        // d4 defended by both c3 and e3; with no enemy pawn neither is backward.
        {"4k3/8/8/8/3P4/2P1P3/8/4K3 w - -",
         {pawnshapeindex(2, false, 0, false), pawnshapeindex(2, false, 0, false),
          pawnshapeindex(3, false, 2, false)},
         {}},
    };
    for (const pawn_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        for (const int colour : {WHITE, BLACK}) {
            uint8_t listed[PAWN_MAX_TERMS];
            const int n = pawnindices(pos, colour, listed);
            EXPECT_EQ(std::vector<int>(listed, listed + n), colour == WHITE ? c.white : c.black);
        }
    }
    int sum[2] = {};
    for (const int i : cases[0].white)
        for (int ph = 0; ph < 2; ++ph) sum[ph] += pawn_values[i][ph];
    for (const int i : cases[0].black)
        for (int ph = 0; ph < 2; ++ph) sum[ph] -= pawn_values[i][ph];
    // The evaluation leaves the values of the pawns it valued for the term to blend.
    cfg::pawn_tables = 100;
    position(cases[0].fen);
    eval(scratch, pos, 0);
    EXPECT_EQ(pawntables(scratch, 0), sum[1]);
    EXPECT_EQ(pawntables(scratch, FULL_MATERIAL_PHASE), sum[0]);
    cfg::pawn_tables = 0;
}

// Shelter tables: each of the three files at and beside a king (the two inner ones beside an edge
// file), h side first, by the rank of its own pawn nearest the king, then by that of the enemy
// pawn nearest it and whether the own pawn blocks it; pawns behind the king's rank do not count.
TEST_F(Eval, ShelterTablesIndexEachKingFileByItsShieldAndStormPawns) {
    struct shelter_case {
        const char *fen;
        std::vector<int> white, black;
    } cases[] = {
        // Both kings castled short behind unmoved pawns, the enemy pawns far off.
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -",
         {shelterindex(0, 1), stormindex(0, 6, false), shelterindex(1, 1), stormindex(1, 6, false),
          shelterindex(2, 1), stormindex(2, 6, false)},
         {shelterindex(0, 1), stormindex(0, 6, false), shelterindex(1, 1), stormindex(1, 6, false),
          shelterindex(2, 1), stormindex(2, 6, false)}},
        // A king on a1 keeps the a to c files; b3 stands right in front of b2. The e8 king's
        // files f, e and d fold to c-f, d-e, d-e.
        {"4k3/8/8/8/8/1p6/PP6/K7 w - -",
         {shelterindex(2, 0), stormindex(2, 0, false), shelterindex(1, 1), stormindex(1, 2, true),
          shelterindex(0, 1), stormindex(0, 0, false)},
         {shelterindex(2, 0), stormindex(2, 0, false), shelterindex(3, 0), stormindex(3, 0, false),
          shelterindex(3, 0), stormindex(3, 0, false)}},
        // A king on g3: g2 behind it does not count, f3 on its rank does; f3 storms Black's f-file
        // from Black's sixth rank.
        {"4k3/8/8/8/7P/5PK1/6P1/8 w - -",
         {shelterindex(0, 3), stormindex(0, 0, false), shelterindex(1, 0), stormindex(1, 0, false),
          shelterindex(2, 2), stormindex(2, 0, false)},
         {shelterindex(2, 0), stormindex(2, 5, false), shelterindex(3, 0), stormindex(3, 0, false),
          shelterindex(3, 0), stormindex(3, 0, false)}},
    };
    for (const shelter_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        for (const int colour : {WHITE, BLACK}) {
            uint8_t listed[SHELTER_MAX_TERMS];
            const int n = shelterindices(pos, colour, listed);
            EXPECT_EQ(std::vector<int>(listed, listed + n), colour == WHITE ? c.white : c.black);
        }
    }
    const shelter_case &last = cases[2];
    int sum[2] = {};
    for (const int i : last.white)
        for (int ph = 0; ph < 2; ++ph) sum[ph] += shelter_values[i][ph];
    for (const int i : last.black)
        for (int ph = 0; ph < 2; ++ph) sum[ph] -= shelter_values[i][ph];
    cfg::shelter_tables = 100;
    position(last.fen);
    EXPECT_EQ(sheltertables(pos, 0), sum[1]);
    EXPECT_EQ(sheltertables(pos, FULL_MATERIAL_PHASE), sum[0]);
    cfg::shelter_tables = 0;
}

// While the enemy has a queen, a king pays per square just in front of it without a pawn of
// its own, and per file at or beside it without a pawn of its own, again without any pawn;
// a diagonal step from an edge file never wraps to the far side.
TEST_F(Eval, KingExposureCountsMissingShieldPawnsAndOpenFilesAgainstAQueen) {
    struct exposure_case {
        const char *fen;
        int shield, files; // of the side to move's king
    } cases[] = {
        // b1 behind a2 b2 c2: nothing missing.
        {"4k3/8/8/4q3/8/8/PPP5/1K6 w - -", 0, 0},
        // c2 with c3 only in front, and the d-file empty.
        {"4k3/8/8/4q3/8/2P5/PPK5/8 w - -", 2, 2},
        // The same king with no enemy queen is not scored.
        {"4k3/8/8/4r3/8/2P5/PPK5/8 w - -", 0, 0},
        // Black on h8 behind g7 h7, then without h7; White on a1 without a2.
        {"7k/6pp/8/8/8/8/8/Q3K3 b - -", 0, 0},
        {"7k/6p1/8/8/8/8/8/Q3K3 b - -", 1, 2},
        {"4k3/8/8/4q3/8/8/1P6/K7 w - -", 1, 2},
    };
    zero_weights();
    cfg::king_shield = 1, cfg::king_open_file = 100;
    apply();
    for (const exposure_case &c : cases) {
        SCOPED_TRACE(c.fen);
        position(c.fen);
        int penalty[2];
        kingexposures(pos, penalty[WHITE], penalty[BLACK]);
        EXPECT_EQ(penalty[pos.side], c.shield + 100 * c.files);
    }
    // In the driver the term counts against the exposed king's side.
    position("4k3/8/8/4q3/8/2P5/PPK5/8 w - -");
    const int with = eval(scratch, pos, 0);
    cfg::king_shield = cfg::king_open_file = 0;
    EXPECT_EQ(with - eval(scratch, pos, 0), -202);
}

// Passed pawns earn the square of their advance (ranks up from the first), again when their
// path is empty and their stop square not attacked, and in the ending the lead of the own king
// over the enemy's to the stop square times the advance.
TEST_F(Eval, PassedPawnsByAdvancePathAndKingRace) {
    struct passer_case {
        const char *fen;
        int color;
        int advance, free, race; // squares of advance, of the free ones, lead times advance
    } cases[] = {
        // e2: the king e8 stands in its path; e3 is 2 from the own king and 5 from the enemy's.
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", WHITE, 1, 0, 3},
        {"k7/8/8/8/8/8/4P3/4K3 w - -", WHITE, 1, 1, 3},
        // The bishop c5 attacks the stop square; a lone minor piece still makes an ending.
        {"k7/8/8/2b5/8/8/4P3/4K3 w - -", WHITE, 1, 0, 3},
        // Against queen and rook it is no ending, so no king race.
        {"kqr5/8/8/8/8/8/4P3/4K3 w - -", WHITE, 1, 1, 0},
        // e7, its queening square free: 36 twice, but the own king is 2 squares further off.
        {"8/4P3/8/8/8/k7/8/K7 w - -", WHITE, 36, 36, -12},
        // The same for Black, mirrored.
        {"k7/8/K7/8/8/8/4p3/8 b - -", BLACK, 36, 36, -12},
        // A knight in the path, and the enemy king nearer the stop square e5.
        {"4k3/8/8/4n3/4P3/8/8/4K3 w - -", WHITE, 9, 0, -3},
        // Not passed.
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - -", WHITE, 0, 0, 0},
        // A pawn on the last rank, which a set-up may hold, has nowhere to go.
        {"k3P3/8/8/8/8/8/8/4K3 w - -", WHITE, 0, 0, 0},
    };
    // 36 for the two squared parts and 6 for the race give the figures above.
    int32_t *const keys[] = {&cfg::passed_pawn_advance, &cfg::passed_pawn_free,
                             &cfg::passed_pawn_king};
    const int32_t weight[] = {36, 36, 6};
    for (const passer_case &c : cases) {
        SCOPED_TRACE(c.fen);
        const int expected[] = {c.advance, c.free, c.race};
        for (int k = 0; k < 3; ++k) {
            zero_weights();
            apply();
            position(c.fen);
            const int without = pawnscore(c.color);
            *keys[k] = weight[k];
            EXPECT_EQ(pawnscore(c.color) - without, expected[k]) << "key " << k;
        }
    }
}

TEST_F(Eval, OutpostsAndStrongSquares) {
    zero_weights();
    cfg::outpost = 12;
    cfg::piece_on_strong_square = 7;
    apply();
    // Knight d5 in front of d6, no white d-pawn, no black pawn on c6, e6, c7, e7.
    position("4k3/8/3p4/3N4/8/8/8/4K3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("d5"), WHITE), 4 + 12 + 7);
    position("4k3/2p5/3p4/3N4/8/8/8/4K3 w - -"); // c7 can come to c6
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("d5"), WHITE), 4 + 12);
    position("4k3/8/3p4/3N4/8/8/3P4/4K3 w - -"); // own pawn on the file
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("d5"), WHITE), 4 + 7);
    // b5 in front of b6: a wing file, so no outpost for a knight, but one for a rook.
    position("4k3/8/1p6/1N6/8/8/8/4K3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("b5"), WHITE), 0 + 7);
    position("4k3/8/1p6/1R6/8/8/8/4K3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalrook(scratch, pos, sq("b5"), WHITE), 12 + 7);
    // The same for Black: a knight on e4 in front of a white e3 pawn.
    position("4k3/8/8/8/4n3/4P3/8/4K3 b - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalknight(scratch, pos, sq("e4"), BLACK), 4 + 12 + 7);
}

TEST_F(Eval, RookOnOpenFileNeedsExposedBackRanks) {
    zero_weights();
    cfg::piece_on_open_file = 6;
    apply();
    position("8/6k1/8/8/8/8/8/3RK3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalrook(scratch, pos, D1, WHITE), 0); // king on g7, no pawn on rank 7
    position("6k1/8/8/8/8/8/8/3RK3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalrook(scratch, pos, D1, WHITE), 1 + 6); // open_file_bonus[WHITE][row 11]
    position("8/6kp/8/8/8/8/8/3R1K2 w - -");             // a pawn on rank 7 exposes it too
    genattacks(scratch, pos);
    EXPECT_EQ(evalrook(scratch, pos, D1, WHITE), 1 + 6);
    position("6k1/8/8/3R4/8/8/8/4K3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalrook(scratch, pos, sq("d5"), WHITE), 3 + 6); // row 7
    // Behind its own d-pawn, or on a half-open central file: nothing.
    position("3p2k1/8/8/8/8/8/3P4/3RK3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalrook(scratch, pos, D1, WHITE), 0);
    position("3p2k1/8/8/8/8/8/8/3RK3 w - -");
    genattacks(scratch, pos);
    EXPECT_EQ(evalrook(scratch, pos, D1, WHITE), 0);
}

TEST_F(Eval, QueenTerms) {
    zero_weights();
    cfg::piece_on_open_file = 6;
    cfg::queen_vs_bad_king = 19;
    cfg::queen = 950;
    apply();
    position("6k1/8/8/8/8/8/8/3QK3 w - -");
    genattacks(scratch, pos);
    scratch.hanging[0].value = scratch.hanging[1].value = 0;
    EXPECT_EQ(evalqueen(scratch, pos, D1, WHITE, 0, 0), 0 + 1 + 6);
    EXPECT_EQ(evalqueen(scratch, pos, D1, WHITE, 31, 30), 7 + 19); // own king in more danger
    EXPECT_EQ(evalqueen(scratch, pos, D1, WHITE, 30, 30), 7);      // equal: no bonus
    EXPECT_EQ(scratch.hanging[WHITE].value, 0);
    // An attacked queen is reported at the queen's value.
    position("3r2k1/8/8/8/8/8/8/3QK3 w - -");
    genattacks(scratch, pos);
    scratch.hanging[0].value = scratch.hanging[1].value = 0;
    evalqueen(scratch, pos, D1, WHITE, 0, 0);
    EXPECT_EQ(scratch.hanging[WHITE].value, 950);
    EXPECT_EQ(scratch.hanging[WHITE].square, D1);
}

TEST_F(Eval, BadBishopAndItsColourCheck) {
    zero_weights();
    cfg::bad_bishop = 14;
    cfg::bishop_bad_mobility = 50;
    cfg::opening_phase = 6;
    apply();
    // c1 bishop (threshold 4) hemmed in by b2 and d2: no safe square.
    position("4k3/8/8/8/8/8/1P1P4/2B1K3 w - -");
    pos.phase[WHITE] = 0;
    genattacks(scratch, pos);
    EXPECT_EQ(evalbishop(scratch, pos, C1, WHITE), -4 - 14);
    position("4k3/8/8/8/8/8/1P6/2B1K3 w - -"); // d2 .. h6: five safe squares
    pos.phase[WHITE] = 0;
    genattacks(scratch, pos);
    EXPECT_EQ(evalbishop(scratch, pos, C1, WHITE), -4);
    int r = 0;
    EXPECT_EQ(capture([&] { r = evalbishop(scratch, pos, C1, 7); }),
              "Bishop is neither black nor white.\n");
    EXPECT_EQ(r, -4);
}

// ---- driver -------------------------------------------------------------------------------------

TEST_F(Eval, StartingPositionIsZeroForEitherSide) {
    position(START);
    EXPECT_EQ(eval(scratch, pos, 0), 0);
    EXPECT_EQ(development(pos, WHITE), 20 + 2 * 20 + 2 * 10);
    EXPECT_EQ(development(pos, BLACK), 20 + 2 * 20 + 2 * 10);
    EXPECT_EQ(centrecontrol(scratch, WHITE), 2);
    EXPECT_EQ(centrecontrol(scratch, BLACK), 2);
    position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(eval(scratch, pos, 0), 0);
    EXPECT_GE(scratch.hanging[WHITE].value, 0);
    EXPECT_GE(scratch.hanging[BLACK].value, 0);
}

TEST_F(Eval, QueenSquarePenaltyBeforeCastling) {
    struct {
        const char *fen;
        int white, black;
    } cases[] = {
        // no rights left: castling + castle_impossible (+ 110 for an empty queen square)
        {"4k3/8/8/8/8/8/8/4K3 w - -", 20 + 15 + 110, 20 + 15 + 110},
        {"4k3/8/8/8/8/8/8/3NK3 w - -", 20 + 15, 20 + 15 + 110},
        {"3qk3/8/8/8/8/8/8/3qK3 w - -", 20 + 15, 20 + 15},             // a queen of either colour
        {"3Rk3/8/8/8/8/8/8/3rK3 w - -", 20 + 15 + 110, 20 + 15 + 110}, // an enemy rook does not
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 20 + 110, 20 + 110},
        {"r3k3/8/8/8/8/8/8/4K2R w Kq -", 20 + 110, 20 + 110},
        {"4k3/8/8/8/8/8/8/6K1 w - -", 0, 20 + 15 + 110}, // castled by its file: nothing at all
    };
    for (auto &c : cases) {
        position(c.fen);
        EXPECT_EQ(development(pos, WHITE), c.white) << c.fen;
        EXPECT_EQ(development(pos, BLACK), c.black) << c.fen;
    }
}

// With development_phase set, the castling and development penalties count only while that much
// material phase is on the board: here a rook (2), White castled by its file and Black not.
TEST_F(Eval, DevelopmentPenaltiesCountOnlyDownToTheirPhase) {
    position("4k3/8/8/8/8/8/8/R5K1 w - -");
    ASSERT_EQ(materialphase(pos), 2);
    ASSERT_EQ(development(pos, WHITE), 0);
    const int black_penalty = development(pos, BLACK);
    ASSERT_EQ(black_penalty, 20 + 15 + 110);
    cfg::development_phase = 0;
    const int always = eval(scratch, pos, 0);
    cfg::development_phase = 2;
    EXPECT_EQ(eval(scratch, pos, 0), always);
    cfg::development_phase = 3;
    EXPECT_EQ(eval(scratch, pos, 0), always - black_penalty);
    cfg::development_phase = 0;
}

TEST_F(Eval, MinorPiecePartners) {
    struct {
        const char *fen;
        int white, black;
    } cases[] = {
        {"1r2k1n1/pppppppp/8/8/8/8/PPPPPPPP/1R2KB2 w - -", 11, 0}, // R+B vs R+N
        {"1r2kb2/pppppppp/8/8/8/8/PPPPPPPP/1R2K1N1 w - -", 0, 11}, // R+N vs R+B
        {"1r2kb2/8/8/8/8/8/8/1R2KNN1 w - -", 0, 0},                // third piece
        {"3qk1n1/8/8/8/8/8/8/3QKB2 w - -", 0, 330 + 11 - 310},     // Q+B vs Q+N
        {"3qkb2/8/8/8/8/8/8/3QK1N1 w - -", 330 + 11 - 310, 0},     // Q+N vs Q+B
        {"3qkn2/8/8/8/8/8/8/3QK1N1 w - -", 0, 0},
    };
    for (auto &c : cases) {
        position(c.fen);
        int32_t score[2] = {0, 0};
        minorpartners(pos, score);
        EXPECT_EQ(score[WHITE], c.white) << c.fen;
        EXPECT_EQ(score[BLACK], c.black) << c.fen;
    }
}

TEST_F(Eval, WeakSquareColours) {
    struct {
        const char *fen;
        int white, black;
    } cases[] = {
        // White light-square bishop, Black dark-square bishop.
        {"4kb2/8/8/8/2PPP3/8/8/4KB2 w - -", -17, 0}, // c4 d4 e4: two of three light
        {"4kb2/8/8/4P3/2PP4/8/8/4KB2 w - -", 0, 0},  // c4 d4 e5: one of three light
        // Bishopless White facing one bishop colour is tested on that colour (c4, e4 light).
        {"2b1k3/8/8/8/2P1P3/8/8/4K3 w - -", -17, 0}, // c8: light
        {"4kb2/8/8/8/2P1P3/8/8/4K3 w - -", 0, 0},    // f8: dark
        // Bishopless Black is tested on the opposite colour (d5, e4 light; c5, e5 dark).
        {"4k3/8/8/3p4/4p3/8/8/2B1K3 w - -", 0, -17}, // c1: dark, so tested on light
        {"4k3/8/8/2p1p3/8/8/8/2B1K3 w - -", 0, 0},
        {"4k3/8/8/2p1p3/8/8/8/4KB2 w - -", 0, -17}, // f1: light, so tested on dark
        {"4k3/8/8/3p4/4p3/8/8/4KB2 w - -", 0, 0},
        // Bishop pair.
        {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 30, 0},
        {"2b1kb2/8/8/8/8/8/8/2B1KB2 w - -", 30, 30},
    };
    for (auto &c : cases) {
        position(c.fen);
        genattacks(scratch, pos);
        int32_t score[2] = {0, 0};
        bishopsandcolours(scratch, pos, score);
        EXPECT_EQ(score[WHITE], c.white) << c.fen;
        EXPECT_EQ(score[BLACK], c.black) << c.fen;
    }
    scratch.double_bishop[WHITE] = 4;
    int32_t score[2] = {0, 0};
    EXPECT_EQ(capture([&] { bishopsandcolours(scratch, pos, score); }),
              "Unexpected double_bishop[WHITE] contents.\n");
    EXPECT_EQ(score[WHITE], 0);
}

TEST_F(Eval, MorePawnsThanEightNeverReadPastTheMassTable) {
    position("4k3/pppppppp/8/8/PPPP4/8/PPPPPPPP/4KB2 w - -");
    genattacks(scratch, pos);
    int32_t score[2] = {0, 0};
    bishopsandcolours(scratch, pos, score); // 12 white pawns, 7 on light squares: not more than 6
    EXPECT_EQ(score[WHITE], 0);
    eval(scratch, pos, 0);
}

TEST_F(Eval, PawnMajorityAndCentreControlInTheDriver) {
    zero_weights();
    cfg::pawn_majority = 13;
    cfg::center_control = 21;
    apply();
    // Both kings castled short; White has a queenside pawn more. The evaluation is White's
    // point of view from both sides, and turning the side round negates it.
    position("6k1/pp6/8/8/8/8/PPP5/6K1 w - -");
    const int w = eval(scratch, pos, 0);
    EXPECT_EQ(scratch.far_wing_pawns[WHITE], 3);
    EXPECT_EQ(scratch.far_wing_pawns[BLACK], 2);
    position("6k1/pp6/8/8/8/8/PPP5/6K1 b - -");
    EXPECT_EQ(eval(scratch, pos, 0), -w);
    // Without the majority term the score drops by exactly pawn_majority.
    cfg::pawn_majority = 0;
    position("6k1/pp6/8/8/8/8/PPP5/6K1 w - -");
    EXPECT_EQ(eval(scratch, pos, 0), w - 13);
}

TEST_F(Eval, MisplacedKingCodeInAPieceSlotIsReported) {
    position("4k3/8/8/8/8/8/8/R3K3 w - -");
    const int slot = pos.board[A1].slot;
    pos.board[A1].piece = KING;
    std::string out = capture([] { eval(scratch, pos, 0); });
    pos.board[A1].piece = ROOK;
    EXPECT_EQ(out, "Bad white king detect in eval(): 7 in " + std::to_string(slot));
}

// ---- cache --------------------------------------------------------------------------------------

class EvalCache : public Eval {
  protected:
    std::vector<eval_cache_entry> table;
    void allocate(uint32_t entries) {
        table.assign(entries, eval_cache_entry{0xDEADBEEF, 12345, {0, 0}, 0});
        scratch.eval_cache = table.data();
        scratch.eval_cache_mask = entries - 1;
        cfg::use_evaluation_cache = 1;
    }
    eval_cache_entry &slot() { return table[uint32_t(pos.hash_key) & scratch.eval_cache_mask]; }
    // Colour c's first piece in list order that the attack test finds attacked.
    static hanging_rec scanned(int c) {
        for (int k = 1; k < 16; ++k) {
            const plist_entry &p = pos.piece_list[c][k];
            if (p.alive && attacked(pos, p.square, c ^ 1))
                return {piece_value[pos.board[p.square].piece], p.square};
        }
        return {0, 0};
    }
};

TEST_F(EvalCache, HitAnswersWithoutRebuildingAndMarksHanging) {
    allocate(1u << 20);
    evalcacheclear(scratch);
    position(ORDER_SUITE[4]);
    const int full = eval(scratch, pos, 1);
    EXPECT_GE(scratch.hanging[WHITE].value, 0);
    // The index is the lower 20 bits of the key, the check word its upper 32.
    EXPECT_EQ(slot().check, uint32_t(pos.hash_key >> 32));
    EXPECT_EQ(slot().score, full);
    memset(scratch.attack_counts, 0, sizeof scratch.attack_counts);
    EXPECT_EQ(eval(scratch, pos, 1), full);
    EXPECT_EQ(scratch.hanging[WHITE].value, -1);
    EXPECT_EQ(scratch.hanging[BLACK].value, -1);
    for (uint64_t plane : scratch.attack_counts[WHITE].plane) ASSERT_EQ(plane, 0u);
    // eval(0) ignores the cache: a planted score is neither read nor overwritten.
    slot().score = full + 1000;
    EXPECT_EQ(eval(scratch, pos, 0), full);
    EXPECT_EQ(slot().score, full + 1000);
}

// A hit hands the pruning tests each colour's first attacked piece in list order, as a scan
// of the slots with the attack test finds it.
TEST_F(EvalCache, HitRecallsTheFirstAttackedPieceOfEachColour) {
    allocate(1u << 20);
    for (const char *fen : ORDER_SUITE) {
        evalcacheclear(scratch);
        position(fen);
        eval(scratch, pos, 1);
        ASSERT_EQ(eval(scratch, pos, 1), slot().score) << fen;
        for (int c : {BLACK, WHITE}) {
            const hanging_rec expected = scanned(c);
            EXPECT_EQ(firstattacked(scratch, pos, c).value, expected.value)
                << fen << " colour " << c;
            EXPECT_EQ(firstattacked(scratch, pos, c).square, expected.square)
                << fen << " colour " << c;
        }
    }
}

// A false hit, another position's entry under the same index and check word, answers with
// its score as every hit does; the first attacked pieces are those of the board, not of the
// entry's position.
TEST_F(EvalCache, FalseHitTakesTheFirstAttackedPiecesFromTheBoard) {
    allocate(1u << 20);
    evalcacheclear(scratch);
    position(ORDER_SUITE[4]);
    eval(scratch, pos, 1);
    const hanging_rec board_first[2] = {scanned(BLACK), scanned(WHITE)};
    ASSERT_NE(board_first[WHITE].square, 0) << "the position should have an attacked white piece";
    eval_cache_entry &e = slot();
    e.score = 4242;
    e.first_attacked_square[WHITE] = e.first_attacked_square[BLACK] = uint8_t(sq("a8"));
    e.tag ^= 1;
    EXPECT_EQ(eval(scratch, pos, 1), 4242);
    for (int c : {BLACK, WHITE}) {
        EXPECT_EQ(firstattacked(scratch, pos, c).value, board_first[c].value);
        EXPECT_EQ(firstattacked(scratch, pos, c).square, board_first[c].square);
    }
}

// After a promotion the list order of a position depends on the moves that led to it, so a
// hit looks for the first attacked pieces on the board, as does a hit on an entry filled then.
TEST_F(EvalCache, AfterAPromotionTheFirstAttackedPiecesComeFromTheBoard) {
    allocate(1u << 20);
    evalcacheclear(scratch);
    position("1r2k3/P7/8/8/8/8/8/4K3 w - -");
    pos.ply = 0;
    checkcondition(pos);
    ASSERT_EQ(makemove(pos, makemoveword(sq("a7"), sq("a8"), MF_PAWN | MF_PROMOTE, QUEEN)), 1);
    computephase(pos);
    eval(scratch, pos, 1);
    EXPECT_EQ(slot().first_attacked_square[WHITE], 0xFF);
    EXPECT_EQ(slot().first_attacked_square[BLACK], 0xFF);
    eval(scratch, pos, 1);
    for (int c : {BLACK, WHITE}) {
        const hanging_rec expected = scanned(c);
        EXPECT_EQ(firstattacked(scratch, pos, c).value, expected.value) << c;
        EXPECT_EQ(firstattacked(scratch, pos, c).square, expected.square) << c;
    }
    EXPECT_EQ(firstattacked(scratch, pos, WHITE).square,
              sq("a8")); // the new queen, attacked by the rook
    EXPECT_EQ(firstattacked(scratch, pos, BLACK).square,
              sq("b8")); // the rook, attacked by the queen
    unmakemove(pos);
}

TEST_F(EvalCache, ClearedEntryIsAHitForAZeroCheckWord) {
    allocate(1024);
    evalcacheclear(scratch);
    for (auto &e : table) ASSERT_EQ(e.check, 0u);
    position(ORDER_SUITE[0]);
    const uint64_t key = pos.hash_key;
    pos.hash_key &= 0xFFFFFFFFull;
    EXPECT_EQ(eval(scratch, pos, 1), 0);
    pos.hash_key = key;
}

TEST_F(EvalCache, SwitchedOffCacheIsNeverTouched) {
    allocate(1024);
    cfg::use_evaluation_cache = 0;
    position(ORDER_SUITE[1]);
    slot() = {uint32_t(pos.hash_key >> 32), 777, {0, 0}, 0};
    const int full = eval(scratch, pos, 1);
    EXPECT_NE(full, 777);
    EXPECT_GE(scratch.hanging[WHITE].value, 0);
    evalcacheclear(scratch);
    EXPECT_EQ(slot().score, 777);
    int untouched = 0;
    for (const eval_cache_entry &e : table) untouched += e.check == 0xDEADBEEF && e.score == 12345;
    EXPECT_EQ(untouched, int(table.size()) - 1);
}

TEST_F(EvalCache, MissingTableIsNeverTouched) {
    cfg::use_evaluation_cache = 1;
    scratch.eval_cache = nullptr;
    scratch.eval_cache_mask = 0xFFFF;
    evalcacheclear(scratch);
    position(ORDER_SUITE[2]);
    const int a = eval(scratch, pos, 1), b = eval(scratch, pos, 1);
    EXPECT_EQ(a, b);
    EXPECT_GE(scratch.hanging[WHITE].value, 0);
}

// ---- reference implementations ------------------------------------------------------------------
// The attack maps, the pawn structure and the piece pass are built from bitboards; these are
// the rules read literally, square by square and slot by slot, to compare them with.

struct reference_attacks {
    uint16_t map[2][64] = {};
    int32_t bishops[2] = {}, pawn_colors[2][2] = {};
};

reference_attacks walkattacks() {
    reference_attacks r;
    for (int c : {pos.xside, pos.side})
        for (int k = 0; k < 16; ++k) {
            if (pos.piece_list[c][k].alive != 1) continue;
            const int from = pos.piece_list[c][k].square;
            const uint16_t bit = uint16_t(1u << k);
            auto mark = [&](int t) { r.map[c][sq64[t]] |= bit; };
            auto walk = [&](std::initializer_list<int> steps) {
                for (int step : steps) {
                    int t = from + step;
                    for (; pos.board[t].piece == EMPTY; t += step) mark(t);
                    if (pos.board[t].piece != OFFBOARD) mark(t);
                }
            };
            const int piece = pos.board[from].piece;
            if (piece == WHITE_PAWN || piece == BLACK_PAWN) {
                const int ahead = piece == WHITE_PAWN ? -16 : 16;
                for (int t : {from + ahead - 1, from + ahead + 1})
                    if (pos.board[t].piece >= 1 && pos.board[t].piece <= 7) mark(t);
                ++r.pawn_colors[piece == WHITE_PAWN ? WHITE : BLACK][square_color[sq64[from]]];
            } else if (piece == KNIGHT || piece == KING) {
                constexpr std::array<int, 8> jumps = {-33, -31, -18, -14, 14, 18, 31, 33};
                constexpr std::array<int, 8> steps = {-17, -16, -15, -1, 1, 15, 16, 17};
                for (int step : piece == KNIGHT ? jumps : steps)
                    if (on_board[from + step]) mark(from + step);
            } else if (piece == BISHOP) {
                walk({-15, -17, 17, 15});
                r.bishops[c] |= square_color[sq64[from]] == LIGHT ? 1 : 2;
            } else if (piece == ROOK) {
                walk({-16, -1, 16, 1});
            } else if (piece == QUEEN) {
                walk({-15, -17, 17, 15, -16, -1, 16, 1});
            }
        }
    return r;
}

int pawn_value_of(int c, int s) {
    static constexpr int32_t white[64] = {
        3, 3, 4, 3, 3, 4, 3, 3, 2, 3, 3, 3, 3, 3, 3, 2, 2, 2, 3, 3, 3, 3,
        2, 2, 1, 2, 2, 4, 4, 2, 2, 1, 1, 1, 2, 4, 4, 2, 1, 1, 0, 1, 1, 2,
        2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    return white[c == WHITE ? s : s ^ 56];
}

struct reference_pawns {
    int score = 0, far_wing = 0;
    int32_t rear[8];
    hanging_rec hanging[2];
};

// Pawn structure of colour c pawn by pawn, in slot order, over the maps of walkattacks(). A
// stop square beyond the last rank is neither held nor attacked.
reference_pawns walkpawns(int c, const reference_attacks &a, const reference_pawns &start) {
    reference_pawns r = start;
    const int e = c ^ 1, forward = c == WHITE ? -16 : 16;
    const int code = c == WHITE ? WHITE_PAWN : BLACK_PAWN;
    for (int k = pos.first_pawn[c]; k < 16; ++k) {
        const int sq = pos.piece_list[c][k].square;
        if (pos.piece_list[c][k].alive != 1 || pos.board[sq].piece != code) continue;
        const int s = sq64[sq], file = file_of(sq), row = row_of(sq), stop = sq + forward;
        const int rel_rank = c == WHITE ? rank_of(sq) : 9 - rank_of(sq);
        r.rear[file] = c == WHITE ? std::max(r.rear[file], row) : std::min(r.rear[file], row);
        const bool center = file == 3 || file == 4;
        const bool far_wing = (file <= 2 && (pos.castled & (c == WHITE ? 1 : 4))) ||
                              (file >= 5 && (pos.castled & (c == WHITE ? 2 : 8)));
        r.far_wing += far_wing;
        const bool passed = (passed_mask[c][sq] & pos.pawns[e]) == 0;
        const bool defended = a.map[c][s] != 0, attacked = a.map[e][s] != 0;
        const bool held =
            on_board[stop] && (pos.board[stop].color == e || a.map[e][sq64[stop]] != 0);
        if (passed) {
            if (center || defended || (rel_rank >= 5 && rel_rank <= 7)) {
                r.score += cfg::passed_pawn * (rel_rank - 1) - (held ? cfg::weakness_degree : 0);
            } else if (far_wing && held) {
                r.score -= cfg::weakness_degree;
            }
        } else {
            if (center || far_wing) r.score += pawn_value_of(c, s);
            const bool doubled = (ray[sq][c == WHITE ? 0 : 1] & pos.pawns[c]) != 0;
            if (doubled) r.score -= cfg::doubled_pawn, r.far_wing -= far_wing;
            bool weak = doubled;
            if ((adjacent_files[sq] & pos.pawns[c]) == 0)
                r.score -= cfg::isolated_pawn, weak = true;
            else if ((support_mask[c][sq] & pos.pawns[c]) == 0)
                r.score -= cfg::backward_pawn, weak = true;
            if (weak && held) {
                r.score -= cfg::weakness_degree;
                if (attacked) r.score -= cfg::weakness_degree;
            }
            if (((center && !weak) || far_wing) && held) r.score -= cfg::weakness_degree;
        }
        if (center && (s == 27 || s == 28 || s == 35 || s == 36))
            r.score += cfg::pawn_in_center + cfg::superprotection * __builtin_popcount(a.map[c][s]);
        const bool promotes = passed && rel_rank == 7 && pos.board[stop].piece == EMPTY;
        if (attacked) {
            r.score -= cfg::hanging_pawns;
            if (promotes && cfg::queen > r.hanging[c].value)
                r.hanging[c] = {cfg::queen, uint8_t(sq)};
            else if (cfg::pawn > r.hanging[c].value)
                r.hanging[c] = {cfg::pawn, uint8_t(sq)};
        } else if (promotes && cfg::queen > r.hanging[e].value) {
            r.hanging[e] = {cfg::queen, uint8_t(sq)};
        }
    }
    return r;
}

// Positions for the comparisons: the suite, random legal walks from it, and random placements
// of any piece on any square (pawns on the first and last ranks too), with random castled
// wings and phases. Fixed seeds.
std::vector<std::string> mixedpositions(int walks, int placements) {
    std::vector<std::string> fens(ORDER_SUITE, ORDER_SUITE + 24);
    srand(20240601);
    for (int i = 0; i < walks; ++i) {
        setup_position(ORDER_SUITE[i % 24]);
        for (int n = 0; n < 60; ++n) {
            checkcondition(pos);
            genmoves(pos);
            std::vector<move> legal;
            for (int k = pos.first_move[pos.ply]; k < pos.first_move[pos.ply + 1]; ++k)
                if (makemove(pos, pos.move_stack[k].m))
                    legal.push_back(pos.move_stack[k].m), unmakemove(pos);
            if (legal.empty()) break;
            checkcondition(pos);
            makemove(pos, legal[rand() % legal.size()]);
            if (n % 6 == 5) fens.push_back(currentfen());
        }
    }
    for (int i = 0; i < placements; ++i) {
        char grid[64] = {};
        auto put = [&](char p) {
            for (;;) {
                const int s = rand() % 64;
                if (!grid[s]) return void(grid[s] = p);
            }
        };
        put('K'), put('k');
        for (int n = rand() % 16; n > 0; --n) put("PPPPPPPPPPNBRQ"[rand() % 14]);
        for (int n = rand() % 16; n > 0; --n) put("ppppppppppnbrq"[rand() % 14]);
        std::string fen;
        for (int r = 0; r < 8; ++r) {
            int gap = 0;
            for (int c = 0; c < 8; ++c) {
                if (!grid[8 * r + c]) {
                    ++gap;
                    continue;
                }
                if (gap) fen += char('0' + gap), gap = 0;
                fen += grid[8 * r + c];
            }
            if (gap) fen += char('0' + gap);
            if (r < 7) fen += '/';
        }
        fens.push_back(fen + (rand() % 2 ? " w - -" : " b - -"));
    }
    return fens;
}

TEST_F(Eval, BitboardTermsAgreeWithTheRulesReadSquareBySquare) {
    const bool small = getenv("ORVAN_SANITIZED") != nullptr;
    const auto fens = mixedpositions(small ? 10 : 60, small ? 300 : 3000);
    srand(99);
    for (const std::string &fen : fens) {
        position(fen.c_str());
        pos.phase[WHITE] = int8_t(rand() % 8), pos.phase[BLACK] = int8_t(rand() % 8);
        genattacks(scratch, pos);
        const reference_attacks a = walkattacks();
        for (int c : {BLACK, WHITE}) {
            uint64_t any = 0, defended = 0;
            for (int s = 0; s < 64; ++s) {
                ASSERT_EQ(evalbits::attackson(scratch.attack_counts[c], 1ull << (63 - s)),
                          __builtin_popcount(a.map[c][s]))
                    << fen << " square " << s;
                if (a.map[c][s]) any |= 1ull << (63 - s);
                if (a.map[c][s] & 0xFFFE) defended |= 1ull << (63 - s);
            }
            ASSERT_EQ(scratch.attacked_by[c], any) << fen;
            ASSERT_EQ(scratch.defended_by[c], defended) << fen;
            ASSERT_EQ(scratch.double_bishop[c], a.bishops[c]) << fen;
            ASSERT_EQ(scratch.pawns_on_color[c][DARK], a.pawn_colors[c][DARK]) << fen;
            ASSERT_EQ(scratch.pawns_on_color[c][LIGHT], a.pawn_colors[c][LIGHT]) << fen;
        }

        // Both pawn walks as eval makes them, White first, from hanging records that already
        // hold a value (so that strictly greater matters).
        const hanging_rec start[2] = {{int32_t(rand() % 200), 0}, {int32_t(rand() % 200), 0}};
        reference_pawns ref;
        ref.hanging[0] = start[0], ref.hanging[1] = start[1];
        scratch.hanging[0] = start[0], scratch.hanging[1] = start[1];
        scratch.far_wing_pawns[0] = scratch.far_wing_pawns[1] = 0;
        int scores[2], far_wing[2];
        int32_t rear[2][8];
        for (int c : {WHITE, BLACK}) {
            for (int f = 0; f < 8; ++f)
                ref.rear[f] = scratch.rear_pawn_row[c][f] = c == WHITE ? 4 : 11;
            ref.score = ref.far_wing = 0;
            ref = walkpawns(c, a, ref);
            ASSERT_EQ(evalpawns(scratch, pos, c), ref.score) << fen << " colour " << c;
            ASSERT_EQ(scratch.far_wing_pawns[c], ref.far_wing) << fen;
            for (int f = 0; f < 8; ++f) ASSERT_EQ(scratch.rear_pawn_row[c][f], ref.rear[f]) << fen;
            scores[c] = ref.score, far_wing[c] = ref.far_wing;
            memcpy(rear[c], ref.rear, sizeof rear[c]);
        }
        for (int c : {BLACK, WHITE}) {
            ASSERT_EQ(scratch.hanging[c].value, ref.hanging[c].value) << fen;
            ASSERT_EQ(scratch.hanging[c].square, ref.hanging[c].square) << fen;
        }
        // Both walks again from one lookup of the structure, as eval makes them.
        scratch.hanging[0] = start[0], scratch.hanging[1] = start[1];
        scratch.far_wing_pawns[0] = scratch.far_wing_pawns[1] = 0;
        for (int f = 0; f < 8; ++f)
            scratch.rear_pawn_row[WHITE][f] = 4, scratch.rear_pawn_row[BLACK][f] = 11;
        int both[2];
        evalbothpawns(scratch, pos, both[WHITE], both[BLACK]);
        for (int c : {BLACK, WHITE}) {
            ASSERT_EQ(both[c], scores[c]) << fen << " colour " << c;
            ASSERT_EQ(scratch.far_wing_pawns[c], far_wing[c]) << fen;
            for (int f = 0; f < 8; ++f) ASSERT_EQ(scratch.rear_pawn_row[c][f], rear[c][f]) << fen;
            ASSERT_EQ(scratch.hanging[c].value, ref.hanging[c].value) << fen;
            ASSERT_EQ(scratch.hanging[c].square, ref.hanging[c].square) << fen;
        }

        // The pass over the pieces by type against the terms slot by slot, each with its report.
        const int own = rand() % 40, enemy = rand() % 40;
        for (int c : {WHITE, BLACK}) {
            const hanging_rec before = {int32_t(rand() % 600), 0};
            scratch.hanging[c] = before;
            int sum = 0;
            for (int k = 1; k < 16; ++k) {
                const int sq = pos.piece_list[c][k].square;
                if (pos.piece_list[c][k].alive != 1) continue;
                switch (pos.board[sq].piece) {
                case KNIGHT: sum += evalknight(scratch, pos, sq, c); break;
                case BISHOP: sum += evalbishop(scratch, pos, sq, c); break;
                case ROOK: sum += evalrook(scratch, pos, sq, c); break;
                case QUEEN: sum += evalqueen(scratch, pos, sq, c, own, enemy); break;
                }
            }
            const hanging_rec slot_by_slot = scratch.hanging[c];
            scratch.hanging[c] = before;
            ASSERT_EQ(evalpieces(scratch, pos, c, own, enemy), sum) << fen;
            ASSERT_EQ(scratch.hanging[c].value, slot_by_slot.value) << fen;
            ASSERT_EQ(scratch.hanging[c].square, slot_by_slot.square) << fen;
        }
    }
}

// ---- symmetry -----------------------------------------------------------------------------------

// The deliberate asymmetries: a black pawn that is not passed only because of a white pawn
// beside it (the Black passed mask covers those squares, the White one does not), and a side
// without bishops, facing bishops of one square colour only, with pawns massed on a colour.
bool asymmetric() {
    for (int c : {BLACK, WHITE})
        for (int k = pos.first_pawn[c]; k < 16; ++k) {
            const int s = pos.piece_list[c][k].square;
            if (!pos.piece_list[c][k].alive ||
                pos.board[s].piece != (c == WHITE ? WHITE_PAWN : BLACK_PAWN))
                continue;
            const uint64_t beside = square_bit[s - 1] | square_bit[s + 1];
            if ((beside & pos.pawns[c ^ 1]) && !(passed_mask[c][s] & ~beside & pos.pawns[c ^ 1]))
                return true;
        }
    genattacks(scratch, pos);
    const int W = scratch.double_bishop[WHITE], B = scratch.double_bishop[BLACK];
    int bare = -1;
    if (W == 0 && (B == 1 || B == 2)) bare = WHITE;
    if (B == 0 && (W == 1 || W == 2)) bare = BLACK;
    if (bare < 0) return false;
    const int n = pos.piece_count[bare][bare == WHITE ? WHITE_PAWN : BLACK_PAWN];
    const int half = n == 0 ? 8 : n / 2;
    return scratch.pawns_on_color[bare][LIGHT] > half || scratch.pawns_on_color[bare][DARK] > half;
}

TEST_F(Eval, MirroredPositionsEvaluateTheSame) {
    // The mobility, king-attack, passed-pawn, threat, king-exposure terms and the fitted tables
    // too, which the designed weights leave out.
    cfg::mobility_knight = 4, cfg::mobility_bishop = 5, cfg::mobility_rook = 3;
    cfg::mobility_queen = 2, cfg::king_attack = 15;
    cfg::passed_pawn_advance = 60, cfg::passed_pawn_free = 40, cfg::passed_pawn_king = 5;
    cfg::threat_by_pawn = 30, cfg::threat_hanging = 20, cfg::threat_by_minor = 10;
    cfg::king_shield = 7, cfg::king_open_file = 11, cfg::piece_square_tables = 100;
    cfg::mobility_tables = cfg::king_attack_tables = cfg::threat_tables = cfg::passer_tables = 100;
    cfg::pawn_tables = cfg::shelter_tables = cfg::check_tables = 100;
    std::vector<std::string> fens(ORDER_SUITE, ORDER_SUITE + 24);
    fens.push_back(START);
    // Random legal walks from the suite, with a fixed seed.
    srand(4242);
    const int walks = getenv("ORVAN_SANITIZED") ? 4 : 24;
    for (int i = 0; i < walks; ++i) {
        position(ORDER_SUITE[i % 24]);
        for (int n = 0; n < 40; ++n) {
            checkcondition(pos);
            genmoves(pos);
            std::vector<move> legal;
            for (int k = pos.first_move[pos.ply]; k < pos.first_move[pos.ply + 1]; ++k) {
                if (makemove(pos, pos.move_stack[k].m)) {
                    legal.push_back(pos.move_stack[k].m);
                    unmakemove(pos);
                }
            }
            if (legal.empty()) break;
            checkcondition(pos);
            ASSERT_EQ(makemove(pos, legal[rand() % legal.size()]), 1);
            if (n % 8 == 7) fens.push_back(currentfen());
        }
    }
    int checked = 0;
    for (const std::string &fen : fens) {
        position(fen.c_str());
        if (asymmetric()) continue;
        const int original = eval(scratch, pos, 0);
        const std::string mirrored = mirrorfen(fen);
        position(mirrored.c_str());
        ASSERT_FALSE(asymmetric()) << mirrored;
        EXPECT_EQ(eval(scratch, pos, 0), original) << fen << "  vs  " << mirrored;
        ++checked;
    }
    EXPECT_GT(checked, int(fens.size()) / 2); // the filter leaves most positions
}

} // namespace

// The pawn cache answers exactly what valuing the pawns afresh gives: the score, the hanging
// records and the file records, whether the entry was just filled, found again or evicted by
// another structure at the same index (a one-entry table evicts at every change); with the
// pawn tables on, their values too.
TEST_F(Eval, PawnCacheGivesWhatValuingAfreshGives) {
    const bool small = getenv("ORVAN_SANITIZED") != nullptr;
    const auto fens = mixedpositions(small ? 10 : 40, small ? 100 : 1000);
    struct result {
        int score;
        hanging_rec hanging[2];
        int32_t rear[2][8];
        int32_t far_wing[2];
    };
    auto evaluate = [] {
        result r{};
        r.score = eval(scratch, pos, 0);
        for (int c : {BLACK, WHITE}) {
            r.hanging[c] = scratch.hanging[c];
            r.far_wing[c] = scratch.far_wing_pawns[c];
            for (int f = 0; f < 8; ++f) r.rear[c][f] = scratch.rear_pawn_row[c][f];
        }
        return r;
    };
    for (const int32_t pawn_tables : {0, 100})
        for (uint32_t entries : {1u, 64u}) {
            cfg::pawn_tables = pawn_tables;
            std::vector<pawn_entry> table(entries);
            for (int pass = 0; pass < 2; ++pass)
                for (const std::string &fen : fens) {
                    position(fen.c_str());
                    scratch.pawn_cache = nullptr;
                    const result fresh = evaluate();
                    scratch.pawn_cache = table.data();
                    scratch.pawn_cache_mask = entries - 1;
                    const result cached = evaluate();
                    scratch.pawn_cache = nullptr;
                    ASSERT_EQ(cached.score, fresh.score) << fen;
                    for (int c : {BLACK, WHITE}) {
                        ASSERT_EQ(cached.hanging[c].value, fresh.hanging[c].value) << fen;
                        ASSERT_EQ(cached.hanging[c].square, fresh.hanging[c].square) << fen;
                        ASSERT_EQ(cached.far_wing[c], fresh.far_wing[c]) << fen;
                        for (int f = 0; f < 8; ++f)
                            ASSERT_EQ(cached.rear[c][f], fresh.rear[c][f]) << fen;
                    }
                }
        }
    cfg::pawn_tables = 0;
}

// The shelter a pawn entry keeps for each king's file is the one its rear rows give, whether
// the entry was just filled, found again with the king on another file, or shared by two
// positions; the positions come twice, so every entry is found again.
TEST_F(Eval, KeptKingShelterIsTheShelterOfTheRearRows) {
    const bool small = getenv("ORVAN_SANITIZED") != nullptr;
    const auto fens = mixedpositions(small ? 10 : 40, small ? 100 : 1000);
    for (uint32_t entries : {1u, 64u}) {
        std::vector<pawn_entry> table(entries);
        scratch.pawn_cache = table.data();
        scratch.pawn_cache_mask = entries - 1;
        for (int pass = 0; pass < 2; ++pass)
            for (const std::string &fen : fens) {
                position(fen.c_str());
                eval(scratch, pos, 0);
                for (int c : {BLACK, WHITE}) {
                    const int file = file_of(pos.piece_list[c][0].square);
                    ASSERT_EQ(scratch.king_shelter[c], kingshelter(c, file, scratch.rear_pawn_row))
                        << fen;
                }
            }
        scratch.pawn_cache = nullptr;
    }
}

// make/unmake keep the pawn key and the piece slots, which the position check recomputes.
TEST_F(Eval, MovesKeepThePawnKey) {
    for (const char *fen : ORDER_SUITE) {
        position(fen);
        pos.ply = 0;
        genmoves(pos);
        checkcondition(pos);
        for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
            if (!makemove(pos, pos.move_stack[i].m)) continue;
            ASSERT_EQ(pos.pawn_key, fullpawnkey(pos)) << fen << " " << i;
            ASSERT_TRUE(positionconsistent(pos)) << fen << " " << i;
            unmakemove(pos);
            ASSERT_EQ(pos.pawn_key, fullpawnkey(pos)) << fen;
        }
    }
}
