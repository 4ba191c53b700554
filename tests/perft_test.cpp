// Perft counts, the perft tool, and random walks checked against an independent move generator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "position/current.h"
#include "position/position.h"
#include "search/search.h"
#include "shell/shell.h"
#include "support/support.h"
#include "testmode/testmode.h"
#include "tools/epd.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char *const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char *const ENDGAME = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
const char *const PROMOTIONS = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
const char *const TALKCHESS = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
const char *const MIDDLEGAME =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

bool sanitized() {
    const char *s = getenv("ORVAN_SANITIZED");
    return s && *s && strcmp(s, "0") != 0;
}

void set_up(const char *fen, bool chess960 = false) {
    int r = 0;
    const std::string out = capture([&] { r = setboard(pos, fen, chess960); });
    ASSERT_EQ(r, 1) << fen << ": " << out;
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
}

// ---- an independent, slow model of the rules ----------------------------------------------------
// Squares 0..63 from a8 to h1; pieces as FEN letters, '.' for empty.

struct refpos {
    char sq[64];
    bool white;
    int castle; // 1 K, 2 Q, 4 k, 8 q
    int ep;     // square passed over by the last double step, -1 if none
    bool operator==(const refpos &o) const {
        return memcmp(sq, o.sq, 64) == 0 && white == o.white && castle == o.castle && ep == o.ep;
    }
};

std::string fen_of(const refpos &r);

struct refmove {
    int from, to, promo; // promo: KNIGHT..QUEEN, or 0
    bool operator<(const refmove &o) const {
        return from != o.from ? from < o.from : to != o.to ? to < o.to : promo < o.promo;
    }
    bool operator==(const refmove &o) const {
        return from == o.from && to == o.to && promo == o.promo;
    }
};

void PrintTo(const refpos &r, std::ostream *os) {
    *os << fen_of(r);
}
void PrintTo(const refmove &m, std::ostream *os) {
    *os << m.from << "-" << m.to << "=" << m.promo;
}

bool iswhite(char p) {
    return p >= 'A' && p <= 'Z';
}
bool isblack(char p) {
    return p >= 'a' && p <= 'z';
}
bool own(char p, bool white) {
    return white ? iswhite(p) : isblack(p);
}
int row(int s) {
    return s / 8;
}
int col(int s) {
    return s % 8;
}

refpos engine_position() {
    refpos r;
    for (int k = 0; k < 64; ++k) {
        const cell &c = pos.board[square_of[k]];
        char p = c.piece == EMPTY ? '.' : ".PPNBRQK"[c.piece & 7];
        if (c.piece != EMPTY && c.color == BLACK) p = char(tolower(p));
        r.sq[k] = p;
    }
    r.white = pos.side == WHITE;
    r.castle = pos.castle;
    r.ep = pos.ep ? sq64[pos.ep] : -1;
    return r;
}

std::string fen_of(const refpos &r) {
    std::string f;
    for (int rw = 0; rw < 8; ++rw) {
        int gap = 0;
        for (int c = 0; c < 8; ++c) {
            const char p = r.sq[8 * rw + c];
            if (p == '.') {
                ++gap;
                continue;
            }
            if (gap) f += char('0' + gap), gap = 0;
            f += p;
        }
        if (gap) f += char('0' + gap);
        if (rw < 7) f += '/';
    }
    f += r.white ? " w " : " b ";
    if (!r.castle) f += '-';
    if (r.castle & 1) f += 'K';
    if (r.castle & 2) f += 'Q';
    if (r.castle & 4) f += 'k';
    if (r.castle & 8) f += 'q';
    f += ' ';
    if (r.ep < 0)
        f += '-';
    else
        f += std::string{char('a' + col(r.ep)), char('8' - row(r.ep))};
    return f + " 0 1";
}

bool ref_attacks(const refpos &r, int from, int target) {
    const char p = char(tolower(r.sq[from]));
    const int dr = row(target) - row(from), dc = col(target) - col(from);
    const int adr = abs(dr), adc = abs(dc);
    switch (p) {
    case 'p': return adc == 1 && dr == (iswhite(r.sq[from]) ? -1 : 1);
    case 'n': return (adr == 1 && adc == 2) || (adr == 2 && adc == 1);
    case 'k': return std::max(adr, adc) == 1;
    case 'b':
    case 'r':
    case 'q': {
        const bool straight = (dr == 0) != (dc == 0), diagonal = adr == adc && adr != 0;
        if (!((p != 'b' && straight) || (p != 'r' && diagonal))) return false;
        const int sr = (dr > 0) - (dr < 0), sc = (dc > 0) - (dc < 0);
        for (int s = from + 8 * sr + sc; s != target; s += 8 * sr + sc)
            if (r.sq[s] != '.') return false;
        return true;
    }
    default: return false;
    }
}

bool ref_attacked(const refpos &r, int target, bool by_white) {
    for (int s = 0; s < 64; ++s)
        if (r.sq[s] != '.' && own(r.sq[s], by_white) && ref_attacks(r, s, target)) return true;
    return false;
}

refpos ref_apply(const refpos &r, const refmove &m) {
    refpos n = r;
    const char p = r.sq[m.from];
    const bool pawn = tolower(p) == 'p';
    if (pawn && m.to == r.ep && col(m.to) != col(m.from)) n.sq[m.to + (r.white ? 8 : -8)] = '.';
    if (tolower(p) == 'k' && abs(col(m.to) - col(m.from)) == 2) {
        const int rook_from = m.to > m.from ? m.from + 3 : m.from - 4;
        const int rook_to = m.to > m.from ? m.from + 1 : m.from - 1;
        n.sq[rook_to] = n.sq[rook_from];
        n.sq[rook_from] = '.';
    }
    char placed = p;
    if (m.promo) placed = " PPNBRQK"[m.promo], placed = r.white ? placed : char(tolower(placed));
    n.sq[m.to] = placed;
    n.sq[m.from] = '.';
    for (int s : {m.from, m.to}) {
        if (s == 60) n.castle &= ~3;
        if (s == 63) n.castle &= ~1;
        if (s == 56) n.castle &= ~2;
        if (s == 4) n.castle &= ~12;
        if (s == 7) n.castle &= ~4;
        if (s == 0) n.castle &= ~8;
    }
    n.ep = pawn && abs(row(m.to) - row(m.from)) == 2 ? (m.from + m.to) / 2 : -1;
    n.white = !r.white;
    return n;
}

std::vector<refmove> ref_legal(const refpos &r) {
    std::vector<refmove> pseudo;
    const bool w = r.white;
    auto add_pawn = [&](int from, int to) {
        if (row(to) == 0 || row(to) == 7)
            for (int pr : {QUEEN, ROOK, BISHOP, KNIGHT}) pseudo.push_back({from, to, pr});
        else
            pseudo.push_back({from, to, 0});
    };
    for (int s = 0; s < 64; ++s) {
        const char p = r.sq[s];
        if (p == '.' || !own(p, w)) continue;
        const int rw = row(s), c = col(s);
        auto target = [&](int dr, int dc) { // -1 off the board
            const int nr = rw + dr, nc = c + dc;
            return nr < 0 || nr > 7 || nc < 0 || nc > 7 ? -1 : 8 * nr + nc;
        };
        switch (tolower(p)) {
        case 'p': {
            const int dir = w ? -1 : 1;
            const int one = target(dir, 0);
            if (one >= 0 && r.sq[one] == '.') {
                add_pawn(s, one);
                const int two = target(2 * dir, 0);
                if (rw == (w ? 6 : 1) && r.sq[two] == '.') pseudo.push_back({s, two, 0});
            }
            for (int dc : {-1, 1}) {
                const int t = target(dir, dc);
                if (t < 0) continue;
                if (r.sq[t] != '.' && !own(r.sq[t], w))
                    add_pawn(s, t);
                else if (t == r.ep && r.sq[t] == '.')
                    pseudo.push_back({s, t, 0});
            }
            break;
        }
        case 'n':
        case 'k': {
            static const int jumps[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                                            {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
            static const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                            {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
            const auto &d = tolower(p) == 'n' ? jumps : steps;
            for (const auto &v : d) {
                const int t = target(v[0], v[1]);
                if (t >= 0 && !own(r.sq[t], w)) pseudo.push_back({s, t, 0});
            }
            break;
        }
        default: {
            static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                           {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
            const int first = tolower(p) == 'b' ? 4 : 0, last = tolower(p) == 'r' ? 4 : 8;
            for (int i = first; i < last; ++i)
                for (int k = 1;; ++k) {
                    const int t = target(k * dirs[i][0], k * dirs[i][1]);
                    if (t < 0 || own(r.sq[t], w)) break;
                    pseudo.push_back({s, t, 0});
                    if (r.sq[t] != '.') break;
                }
        }
        }
    }
    // Castling: rights, king and rook at home, the squares between empty, the king's path safe.
    const int home = w ? 60 : 4;
    const char king = w ? 'K' : 'k', rook = w ? 'R' : 'r';
    if (r.sq[home] == king) {
        if ((r.castle & (w ? 1 : 4)) && r.sq[home + 3] == rook && r.sq[home + 1] == '.' &&
            r.sq[home + 2] == '.' && !ref_attacked(r, home, !w) && !ref_attacked(r, home + 1, !w) &&
            !ref_attacked(r, home + 2, !w))
            pseudo.push_back({home, home + 2, 0});
        if ((r.castle & (w ? 2 : 8)) && r.sq[home - 4] == rook && r.sq[home - 1] == '.' &&
            r.sq[home - 2] == '.' && r.sq[home - 3] == '.' && !ref_attacked(r, home, !w) &&
            !ref_attacked(r, home - 1, !w) && !ref_attacked(r, home - 2, !w))
            pseudo.push_back({home, home - 2, 0});
    }
    std::vector<refmove> legal;
    for (const refmove &m : pseudo) {
        if (tolower(r.sq[m.to]) == 'k') continue;
        const refpos n = ref_apply(r, m);
        int k = 0;
        while (k < 64 && n.sq[k] != king) ++k;
        if (k < 64 && !ref_attacked(n, k, !w)) legal.push_back(m);
    }
    std::sort(legal.begin(), legal.end());
    return legal;
}

refmove as_ref(move m) {
    return {sq64[move_from(m)], sq64[move_to(m)], (move_flags(m) & MF_PROMOTE) ? move_piece(m) : 0};
}

std::string list_text(const std::vector<refmove> &moves) {
    std::string t;
    for (const refmove &m : moves) {
        t += ' ';
        t += movetext(
            makemoveword(square_of[m.from], square_of[m.to], m.promo ? MF_PROMOTE : 0, m.promo));
    }
    return t;
}

class Perft : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine_setup(TEST_OPTIONS);
        setpiecevalues(100, 325, 325, 500, 950);
    }
};

// ---- leaf counts
// ------------------------------------------------------------------------------------

struct leaf_row {
    const char *name, *fen;
    int depth;
    uint64_t leaves;
    bool chess960 = false;
};

// Chess960 positions of the public Chess960 perft table, and Chess960 starts (the installed
// stockfish's counts): castles of kings and rooks from any files, as Shredder-FEN names them.
const char *const FISCHER1 = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";
const char *const FISCHER2 = "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9";
const char *const FISCHER3 = "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9";
const char *const FISCHER4 = "qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9";
const char *const FISCHER6 = "qnbnr1kr/ppp1b1pp/4p3/3p1p2/8/2NPP3/PPP1BPPP/QNB1R1KR w HEhe - 1 9";
const char *const FISCHER7 = "q1bnrkr1/ppppp2p/2n2p2/4b1p1/2NP4/8/PPP1PPPP/QNB1RRKB w ge - 1 9";
const char *const FISCHER8 = "qbn1brkr/ppp1p1p1/2n4p/3p1p2/P7/6PP/QPPPPP2/1BNNBRKR w HFhf - 0 9";
// The king between two rooks side by side, and kings that castle short where they stand.
const char *const START_RKR = "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1";
const char *const START_RK = "bbnnqrkr/pppppppp/8/8/8/8/PPPPPPPP/BBNNQRKR w HFhf - 0 1";
const char *const START_QRK = "qrknrnbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNRNBB w EBeb - 0 1";
const char *const START_BBQ = "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1";
const char *const START_518 = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1";

const leaf_row LEAF_ROWS[] = {
    {"Start", START, 1, 20},
    {"Start", START, 2, 400},
    {"Start", START, 3, 8902},
    {"Start", START, 4, 197281},
    {"Start", START, 5, 4865609},
    {"Start", START, 6, 119060324},
    {"Kiwipete", KIWIPETE, 1, 48},
    {"Kiwipete", KIWIPETE, 2, 2039},
    {"Kiwipete", KIWIPETE, 3, 97862},
    {"Kiwipete", KIWIPETE, 4, 4085603},
    {"Kiwipete", KIWIPETE, 5, 193690690},
    {"Endgame", ENDGAME, 1, 14},
    {"Endgame", ENDGAME, 2, 191},
    {"Endgame", ENDGAME, 3, 2812},
    {"Endgame", ENDGAME, 4, 43238},
    {"Endgame", ENDGAME, 5, 674624},
    {"Endgame", ENDGAME, 6, 11030083},
    {"Promotions", PROMOTIONS, 1, 6},
    {"Promotions", PROMOTIONS, 2, 264},
    {"Promotions", PROMOTIONS, 3, 9467},
    {"Promotions", PROMOTIONS, 4, 422333},
    {"Promotions", PROMOTIONS, 5, 15833292},
    {"Talkchess", TALKCHESS, 1, 44},
    {"Talkchess", TALKCHESS, 2, 1486},
    {"Talkchess", TALKCHESS, 3, 62379},
    {"Talkchess", TALKCHESS, 4, 2103487},
    {"Talkchess", TALKCHESS, 5, 89941194},
    {"Middlegame", MIDDLEGAME, 1, 46},
    {"Middlegame", MIDDLEGAME, 2, 2079},
    {"Middlegame", MIDDLEGAME, 3, 89890},
    {"Middlegame", MIDDLEGAME, 4, 3894594},
    {"Fischer1", FISCHER1, 1, 21, true},
    {"Fischer1", FISCHER1, 2, 528, true},
    {"Fischer1", FISCHER1, 3, 12189, true},
    {"Fischer1", FISCHER1, 4, 326672, true},
    {"Fischer1", FISCHER1, 5, 8146062, true},
    {"Fischer2", FISCHER2, 3, 18002, true},
    {"Fischer2", FISCHER2, 4, 667366, true},
    {"Fischer3", FISCHER3, 4, 273318, true},
    {"Fischer3", FISCHER3, 5, 6417013, true},
    {"Fischer4", FISCHER4, 4, 382958, true},
    {"Fischer4", FISCHER4, 5, 9183776, true},
    {"Fischer6", FISCHER6, 4, 824055, true},
    {"Fischer7", FISCHER7, 4, 732757, true},
    {"Fischer8", FISCHER8, 4, 465806, true},
    {"StartRKR", START_RKR, 5, 4973573, true},
    {"StartRK", START_RK, 5, 4852769, true},
    {"StartQRK", START_QRK, 4, 200587, true},
    {"StartBBQ", START_BBQ, 4, 201143, true},
    {"Start518", START_518, 4, 197281, true},
};

void PrintTo(const leaf_row &r, std::ostream *os) {
    *os << r.fen << " depth " << r.depth;
}

class LeafCount : public ::testing::TestWithParam<leaf_row> {
  protected:
    static void SetUpTestSuite() { engine_setup(TEST_OPTIONS); }
};

// Playing every move and counting the last ply without playing it give the same figure, and
// both leave the position as it was.
TEST_P(LeafCount, FullAndBulkCountsMatchTheReferenceFigure) {
    const leaf_row &r = GetParam();
    // The sanitizer run is about ten times slower: it stops below ten million leaves.
    if (sanitized() && r.leaves > 10000000) GTEST_SKIP() << "too deep for the sanitizer build";
    for (uint64_t (*count)(Position &, int) : {perftleaves, perftbulk}) {
        set_up(r.fen, r.chess960);
        const snapshot before = take_snapshot();
        EXPECT_EQ(count(pos, r.depth), r.leaves) << (count == perftbulk ? "bulk" : "full");
        EXPECT_EQ(differences(take_snapshot(), before), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LeafCount, ::testing::ValuesIn(LEAF_ROWS),
                         [](const ::testing::TestParamInfo<leaf_row> &info) {
                             return std::string(info.param.name) + "_" +
                                    std::to_string(info.param.depth);
                         });

// ---- positions where counting without playing must see the king's danger ------------------------

struct legality_case {
    const char *name, *fen;
};

const legality_case LEGALITY_CASES[] = {
    {"PinnedAlongFileAndDiagonal", "4k3/4q3/8/b7/8/8/3BR3/4K3 w - - 0 1"},
    {"PinnedPawnTakesItsPinner", "4k3/4r3/8/8/8/2b5/3P4/4K3 w - - 0 1"},
    {"EnPassantOpensTheRank", "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1"},
    {"EnPassantByAPawnPinnedOnADiagonal", "8/5k2/8/8/2pP4/8/B7/4K3 b - d3 0 1"},
    {"EnPassantTakesTheCheckingPawn", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1"},
    {"CastlingThroughAndIntoCheck", "r3k2r/8/8/8/2q5/8/8/R3K2R w KQkq - 0 1"},
    {"CastlingOutOfCheck", "4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1"},
    {"PromotionTakesTheChecker", "r3k3/1P6/8/8/8/8/8/K7 w - - 0 1"},
    {"CheckBlockedOrTheCheckerTaken", "4k3/8/8/8/Q7/8/3N4/r3K3 w - - 0 1"},
    {"DoubleCheckLeavesOnlyKingSteps", "4k3/8/8/8/8/5n2/6B1/4K2r w - - 0 1"},
};

void PrintTo(const legality_case &c, std::ostream *os) {
    *os << c.fen;
}

class BulkLegality : public ::testing::TestWithParam<legality_case> {
  protected:
    static void SetUpTestSuite() { engine_setup(TEST_OPTIONS); }
};

// The bulk count of the last ply, which plays only castles and en-passant captures, counts what
// playing every move counts: at depth 1 on the case itself, deeper on the positions after it.
TEST_P(BulkLegality, CountsWhatPlayingEveryMoveCounts) {
    for (int depth = 1; depth <= 3; ++depth) {
        set_up(GetParam().fen);
        const uint64_t played = perftleaves(pos, depth);
        set_up(GetParam().fen);
        EXPECT_EQ(perftbulk(pos, depth), played) << "depth " << depth;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BulkLegality, ::testing::ValuesIn(LEGALITY_CASES),
                         [](const ::testing::TestParamInfo<legality_case> &info) {
                             return std::string(info.param.name);
                         });

// ---- the running total of perft()
// -----------------------------------------------------------------

TEST_F(Perft, RunningTotalFromTheStart) {
    set_up(START);
    const snapshot before = take_snapshot();
    const struct {
        int depth;
        uint32_t total;
    } rows[] = {{1, 20}, {2, 420}, {3, 420 + 8902}, {4, 420 + 8902 + 197281}};
    for (const auto &r : rows) {
        searcher.nodes = 0;
        perft(r.depth);
        EXPECT_EQ(searcher.nodes, r.total) << "depth " << r.depth;
        EXPECT_EQ(differences(take_snapshot(), before), "") << "depth " << r.depth;
    }
}

TEST_F(Perft, DepthOutsideThePerPlyTablesWalksNothing) {
    set_up(START);
    const snapshot before = take_snapshot();
    for (int depth : {0, -1, -128, MAX_PLY + 1, 1000}) {
        searcher.nodes = 7;
        perft(depth);
        EXPECT_EQ(searcher.nodes, 7u) << "depth " << depth;
        EXPECT_EQ(perftleaves(pos, depth), 0u) << "depth " << depth;
        EXPECT_EQ(differences(take_snapshot(), before), "") << "depth " << depth;
    }
    // The limit counts from the current ply: one move in, MAX_PLY plies no longer fit.
    genmoves(pos);
    checkcondition(pos);
    ASSERT_EQ(makemove(pos, pos.move_stack[pos.first_move[0]].m), 1);
    const snapshot inside = take_snapshot();
    searcher.nodes = 0;
    perft(MAX_PLY);
    EXPECT_EQ(searcher.nodes, 0u);
    EXPECT_EQ(differences(take_snapshot(), inside), "");
    perft(2);
    EXPECT_EQ(searcher.nodes, 20u + 400u);
    unmakemove(pos);
    EXPECT_EQ(differences(take_snapshot(), before), "");
}

TEST_F(Perft, FullDepthOnAPositionWithoutMoves) {
    // Stalemate: the deepest accepted depth returns at once.
    set_up("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    searcher.nodes = 0;
    perft(MAX_PLY);
    EXPECT_EQ(searcher.nodes, 0u);
    EXPECT_EQ(perftleaves(pos, MAX_PLY), 0u);
}

// ---- the perft tool
// -----------------------------------------------------------------------------------

// Runs orvan-perft; out gets its standard output, err its error stream.
struct tool_result {
    std::string out, err;
    int status;
};
tool_result perft_tool(const std::vector<std::string> &args) {
    const std::string dir = make_tempdir();
    std::vector<std::string> sh = {"-c", "exec \"$0\" \"$@\" 2>.stderr", ORVAN_PERFT_BIN};
    sh.insert(sh.end(), args.begin(), args.end());
    const run_result r = run_binary("/bin/sh", sh, dir, "");
    tool_result t{r.out, read_file(dir + "/.stderr"), r.status};
    unlink((dir + "/.stderr").c_str());
    rmdir(dir.c_str());
    return t;
}

TEST_F(Perft, ToolCountsLeaves) {
    struct row {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{START, "3"}, "8902\n"},
        {{KIWIPETE, "3"}, "97862\n"},
        {{ENDGAME, "4"}, "43238\n"},
        {{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "128"}, "0\n"},
        {{"--divide", START, "1"},
         "b1a3: 1\nb1c3: 1\ng1f3: 1\ng1h3: 1\na2a3: 1\na2a4: 1\nb2b3: 1\nb2b4: 1\nc2c3: 1\n"
         "c2c4: 1\nd2d3: 1\nd2d4: 1\ne2e3: 1\ne2e4: 1\nf2f3: 1\nf2f4: 1\ng2g3: 1\ng2g4: 1\n"
         "h2h3: 1\nh2h4: 1\n20\n"},
        {{"--divide", START, "2"},
         "b1a3: 20\nb1c3: 20\ng1f3: 20\ng1h3: 20\na2a3: 20\na2a4: 20\nb2b3: 20\nb2b4: 20\n"
         "c2c3: 20\nc2c4: 20\nd2d3: 20\nd2d4: 20\ne2e3: 20\ne2e4: 20\nf2f3: 20\nf2f4: 20\n"
         "g2g3: 20\ng2g4: 20\nh2h3: 20\nh2h4: 20\n400\n"},
        {{"--bulk", START, "3"}, "8902\n"},
        {{"--bulk", KIWIPETE, "3"}, "97862\n"},
        {{"--bulk", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "1"}, "0\n"},
        {{"--divide", "--bulk", START, "1"},
         "b1a3: 1\nb1c3: 1\ng1f3: 1\ng1h3: 1\na2a3: 1\na2a4: 1\nb2b3: 1\nb2b4: 1\nc2c3: 1\n"
         "c2c4: 1\nd2d3: 1\nd2d4: 1\ne2e3: 1\ne2e4: 1\nf2f3: 1\nf2f4: 1\ng2g3: 1\ng2g4: 1\n"
         "h2h3: 1\nh2h4: 1\n20\n"},
        {{"--bulk", "--divide", START, "2"},
         "b1a3: 20\nb1c3: 20\ng1f3: 20\ng1h3: 20\na2a3: 20\na2a4: 20\nb2b3: 20\nb2b4: 20\n"
         "c2c3: 20\nc2c4: 20\nd2d3: 20\nd2d4: 20\ne2e3: 20\ne2e4: 20\nf2f3: 20\nf2f4: 20\n"
         "g2g3: 20\ng2g4: 20\nh2h3: 20\nh2h4: 20\n400\n"},
        {{"--divide", "1n1n3k/2P5/8/8/8/8/8/K7 w - - 0 1", "1"},
         "a1a2: 1\na1b1: 1\na1b2: 1\nc7c8q: 1\nc7c8r: 1\nc7c8b: 1\nc7c8n: 1\nc7d8q: 1\nc7d8r: 1\n"
         "c7d8b: 1\nc7d8n: 1\nc7b8q: 1\nc7b8r: 1\nc7b8b: 1\nc7b8n: 1\n15\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.args.back());
        const tool_result res = perft_tool(r.args);
        EXPECT_EQ(res.status, 0);
        EXPECT_EQ(res.out, r.out);
        EXPECT_EQ(res.err, "");
    }
}

TEST_F(Perft, ToolRefusesBadInput) {
    const std::vector<std::vector<std::string>> rows = {
        {},
        {START},
        {START, "0"},
        {START, "-1"},
        {START, "129"},
        {START, "99999999999999999999"},
        {START, "abc"},
        {START, "3x"},
        {START, ""},
        {START, "3", "extra"},
        {"--divide", START},
        {"--divide", START, "0"},
        {"--divide"},
        {"--bulk"},
        {"--bulk", START},
        {"--bulk", "--bulk", START, "1"},
        {"--divide", "--divide", START, "1"},
        {"not a fen", "3"},
        {"", "1"},
        {"8/8/8/8/8/8/8/8 w - -", "2"},
        {"--divide", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w - -", "2"},
    };
    for (const auto &args : rows) {
        std::string shown;
        for (const auto &a : args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        const tool_result res = perft_tool(args);
        EXPECT_NE(res.status, 0);
        EXPECT_LT(res.status, 128) << "ended by a signal";
        EXPECT_EQ(res.err.rfind("usage: orvan-perft", 0), 0u) << res.err;
        EXPECT_EQ(std::count(res.err.begin(), res.err.end(), '\n'), 1) << res.err;
        // Nothing on standard output that looks like a count.
        std::istringstream lines(res.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit)) << line;
    }
    const tool_result bad_fen = perft_tool({"8/8/8/8/8/8/8/8 w - -", "2"});
    EXPECT_EQ(bad_fen.out, "Error (illegal position): no white king\n");
}

// ---- random walks
// ------------------------------------------------------------------------------------

const char *const WALK_STARTS[] = {
    START,
    KIWIPETE,
    ENDGAME,
    PROMOTIONS,
    TALKCHESS,
    MIDDLEGAME,
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "8/8/8/K1pP3r/8/8/8/7k w - c6 0 1",
};

// Checks one position of a walk against the model and returns the legal moves the engine makes.
// Every make is checked for the invariants and against the model's result; every unmake for an
// exact return; validmove against the generated list, including words kept from earlier positions.
std::vector<move> check_position(const refpos &model, std::vector<move> &pool,
                                 const std::string &where) {
    std::vector<move> legal;
    SCOPED_TRACE(where + " " + fen_of(model));
    EXPECT_EQ(engine_position(), model) << "engine: " << fen_of(engine_position());
    EXPECT_TRUE(positionconsistent(pos));
    EXPECT_EQ(pos.hash_key, fullkey(pos));

    for (int s = 0; s < 64; ++s)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(attacked(pos, square_of[s], c), ref_attacked(model, s, c == WHITE) ? 1 : 0)
                << "attacked " << s << " by " << c;

    genmoves(pos);
    checkcondition(pos);
    const std::vector<move_entry> generated(pos.move_stack + pos.first_move[pos.ply],
                                            pos.move_stack + pos.first_move[pos.ply + 1]);
    int king = 0;
    while (model.sq[king] != (model.white ? 'K' : 'k')) ++king;
    const bool check = ref_attacked(model, king, !model.white);
    EXPECT_EQ(pos.in_check[pos.side][pos.ply] != 0, check);
    EXPECT_GE(pos.x_attacks[pos.ply], pos.in_check[pos.side][pos.ply]);

    std::set<move> words;
    for (const move_entry &e : generated) {
        words.insert(e.m);
        // The search clears its countermoves for these combinations only.
        EXPECT_NE(std::find(generated_flags.begin(), generated_flags.end(), move_flags(e.m)),
                  generated_flags.end())
            << movetext(e.m) << " flags " << move_flags(e.m);
    }
    EXPECT_EQ(words.size(), generated.size()) << "a move generated twice";
    for (move w : pool)
        EXPECT_EQ(validmove(pos, w), words.count(w) ? 1 : 0) << "kept word " << movetext(w);

    const snapshot before = take_snapshot();
    std::vector<refmove> made;
    for (const move_entry &e : generated) {
        const move m = e.m;
        EXPECT_EQ(validmove(pos, m), 1) << movetext(m);
        if (!makemove(pos, m)) {
            EXPECT_EQ(differences(take_snapshot(), before), "") << "refused " << movetext(m);
            continue;
        }
        legal.push_back(m);
        made.push_back(as_ref(m));
        EXPECT_TRUE(positionconsistent(pos)) << "after " << movetext(m);
        EXPECT_EQ(engine_position(), ref_apply(model, as_ref(m))) << "after " << movetext(m);
        EXPECT_EQ(pos.ply, before.ply + 1);
        EXPECT_EQ(pos.hply, before.hply + 1);
        unmakemove(pos);
        EXPECT_EQ(differences(take_snapshot(), before), "") << "after taking back " << movetext(m);
    }
    std::sort(made.begin(), made.end());
    const std::vector<refmove> expected = ref_legal(model);
    EXPECT_EQ(made, expected) << "engine:" << list_text(made) << "\nmodel: " << list_text(expected);

    // The capture generator gives the captures and queen promotions of the full list, same scores,
    // in the same order: the search's stable sort keeps that order among equal scores.
    gencaptures(pos);
    std::vector<std::pair<move, int>> captures, from_full;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
        captures.push_back({pos.move_stack[i].m, pos.move_stack[i].score});
    for (const move_entry &e : generated) {
        const int f = move_flags(e.m);
        const bool promote = f & MF_PROMOTE;
        if ((f & MF_CAPTURE || promote) && (!promote || move_piece(e.m) == QUEEN))
            from_full.push_back({e.m, e.score});
    }
    EXPECT_EQ(captures, from_full);

    for (const move_entry &e : generated)
        if (pool.size() < 3000 && std::find(pool.begin(), pool.end(), e.m) == pool.end())
            pool.push_back(e.m);
    return legal;
}

TEST_F(Perft, RandomWalksAgreeWithTheModel) {
    const int walks = sanitized() ? 3 : 8, length = 100;
    for (const char *fen : WALK_STARTS)
        for (int seed = 1; seed <= walks; ++seed) {
            set_up(fen);
            const snapshot root = take_snapshot();
            std::mt19937 rng(uint32_t(seed * 7919));
            std::vector<move> pool;
            refpos model = engine_position();
            const std::string where = std::string(fen) + " seed " + std::to_string(seed);
            int made = 0;
            for (; made < length; ++made) {
                const std::vector<move> legal =
                    check_position(model, pool, where + " ply " + std::to_string(made));
                if (::testing::Test::HasFailure()) return;
                if (legal.empty()) break;
                const move m = legal[rng() % legal.size()];
                genmoves(pos);
                checkcondition(pos);
                ASSERT_EQ(makemove(pos, m), 1);
                model = ref_apply(model, as_ref(m));
            }
            while (made-- > 0) unmakemove(pos);
            EXPECT_EQ(differences(take_snapshot(), root), "") << where;
        }
}

TEST_F(Perft, AnyStoredWordIsPlayableExactlyWhenGenerated) {
    // Words with the generator's flag combinations (one in eight with any flags) but random
    // squares and pieces, as a stale or colliding stored move could be: validmove takes exactly
    // those the position generates.
    std::mt19937 rng(4242);
    const int walks = sanitized() ? 1 : 3;
    for (const char *fen : WALK_STARTS)
        for (int seed = 1; seed <= walks; ++seed) {
            set_up(fen);
            for (int made = 0; made < 60; ++made) {
                genmoves(pos);
                checkcondition(pos);
                std::set<move> words;
                std::vector<move> legal;
                for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
                    words.insert(pos.move_stack[i].m);
                for (int k = 0; k < 400; ++k) {
                    // Half the words start on a square of the side to move, to reach deep tests.
                    const int from =
                        k % 2 ? pos.piece_list[pos.side][rng() % 16].square : square_of[rng() % 64];
                    const int to = rng() % 4 ? square_of[rng() % 64] : int(rng() % 256);
                    const int flags = k % 8 ? generated_flags[rng() % 12] : int(rng() % 256);
                    const move w = makemoveword(from, to, flags, rng() % 8);
                    ASSERT_EQ(validmove(pos, w), words.count(w) ? 1 : 0)
                        << fen_of(engine_position()) << " " << movetext(w) << " flags "
                        << move_flags(w) << " piece " << move_piece(w);
                }
                for (move w : words)
                    if (makemove(pos, w)) legal.push_back(w), unmakemove(pos);
                if (legal.empty()) break;
                ASSERT_EQ(makemove(pos, legal[rng() % legal.size()]), 1);
            }
        }
}

// ---- optional oracle
// ------------------------------------------------------------------------------------

std::string find_stockfish() {
    if (const char *e = getenv("ORVAN_STOCKFISH")) return e;
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    path += ":/usr/games";
    std::istringstream dirs(path);
    for (std::string d; std::getline(dirs, d, ':');) {
        const std::string candidate = d + "/stockfish";
        if (!d.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Per root move leaf counts of the engine, as "move: count" lines in sorted order.
std::vector<std::string> engine_divide(int depth) {
    std::vector<std::string> lines;
    genmoves(pos);
    checkcondition(pos);
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const move m = pos.move_stack[i].m;
        if (!validmove(pos, m) || !makemove(pos, m)) continue;
        const uint64_t n = depth == 1 ? 1 : perftleaves(pos, depth - 1);
        unmakemove(pos);
        lines.push_back(std::string(movetext(m)) + ": " + std::to_string(n));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Stockfish's per root move leaf counts of each position, sorted as engine_divide sorts them;
// chess960 sets its UCI_Chess960 first.
std::vector<std::vector<std::string>> stockfish_divide(const std::string &stockfish,
                                                       const std::vector<std::string> &fens,
                                                       int depth, bool chess960) {
    std::string input = chess960 ? "setoption name UCI_Chess960 value true\n" : "";
    for (const std::string &f : fens)
        input += "position fen " + f + "\ngo perft " + std::to_string(depth) + "\n";
    input += "quit\n";
    const std::string dir = make_tempdir();
    const run_result res = run_binary(stockfish, {}, dir, input, 600);
    rmdir(dir.c_str());
    EXPECT_EQ(res.status, 0);
    std::vector<std::vector<std::string>> theirs(1);
    std::istringstream lines(res.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Nodes searched", 0) == 0)
            theirs.emplace_back();
        else if (line.size() > 4 && line.find(": ") != std::string::npos && std::islower(line[0]))
            theirs.back().push_back(line);
    }
    theirs.pop_back(); // the lines after the last count
    for (auto &t : theirs) std::sort(t.begin(), t.end());
    return theirs;
}

TEST_F(Perft, StockfishAgreesOnWalkPositions) {
    const std::string stockfish = find_stockfish();
    if (stockfish.empty()) GTEST_SKIP() << "stockfish is not installed";
    const int depth = sanitized() ? 2 : 3;

    // Positions: the table's starts and points along random walks from them.
    std::vector<std::string> fens;
    for (const char *fen : WALK_STARTS) {
        for (int seed = 1; seed <= 4; ++seed) {
            set_up(fen);
            std::mt19937 rng(uint32_t(seed * 104729));
            const int plies = 10 * seed;
            for (int k = 0; k < plies; ++k) {
                genmoves(pos);
                checkcondition(pos);
                std::vector<move> legal;
                for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
                    if (makemove(pos, pos.move_stack[i].m)) {
                        legal.push_back(pos.move_stack[i].m);
                        unmakemove(pos);
                    }
                if (legal.empty()) break;
                genmoves(pos);
                checkcondition(pos);
                ASSERT_EQ(makemove(pos, legal[rng() % legal.size()]), 1);
            }
            fens.push_back(fen_of(engine_position()));
        }
    }

    const std::vector<std::vector<std::string>> theirs =
        stockfish_divide(stockfish, fens, depth, false);
    ASSERT_EQ(theirs.size(), fens.size());
    for (size_t i = 0; i < fens.size(); ++i) {
        SCOPED_TRACE(fens[i]);
        set_up(fens[i].c_str());
        EXPECT_EQ(engine_divide(depth), theirs[i]);
    }
}

// Chess960 games, castling whenever they can half the time, written as the engine writes their
// FEN (X-FEN): stockfish, set to Chess960, reads them and counts the same moves.
TEST_F(Perft, StockfishAgreesOnChess960WalkPositions) {
    const std::string stockfish = find_stockfish();
    if (stockfish.empty()) GTEST_SKIP() << "stockfish is not installed";
    const int depth = sanitized() ? 2 : 3;
    const char *const starts[] = {FISCHER1,
                                  FISCHER3,
                                  FISCHER7,
                                  START_RKR,
                                  START_RK,
                                  START_QRK,
                                  "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1"};
    std::vector<std::string> fens;
    for (const char *start : starts)
        for (int seed = 1; seed <= 4; ++seed) {
            set_up(start, true);
            std::mt19937 rng(uint32_t(seed * 7907));
            for (int k = 0; k < 8 * seed; ++k) {
                genmoves(pos);
                checkcondition(pos);
                std::vector<move> legal, castles;
                for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i)
                    if (makemove(pos, pos.move_stack[i].m)) {
                        unmakemove(pos);
                        legal.push_back(pos.move_stack[i].m);
                        if (move_flags(legal.back()) & (MF_CASTLE_SHORT | MF_CASTLE_LONG))
                            castles.push_back(legal.back());
                    }
                if (legal.empty()) break;
                const std::vector<move> &pool = !castles.empty() && rng() % 2 ? castles : legal;
                checkcondition(pos);
                ASSERT_EQ(makemove(pos, pool[rng() % pool.size()]), 1);
            }
            fens.push_back(positionfen());
        }
    const std::vector<std::vector<std::string>> theirs =
        stockfish_divide(stockfish, fens, depth, true);
    ASSERT_EQ(theirs.size(), fens.size());
    for (size_t i = 0; i < fens.size(); ++i) {
        SCOPED_TRACE(fens[i]);
        set_up(fens[i].c_str(), true);
        EXPECT_EQ(engine_divide(depth), theirs[i]);
    }
}

} // namespace
