// The network evaluation: the file and its refusals, the accumulators against a refresh along
// make/unmake, the output layer's two versions against a reference of the formula, the options.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/current.h"
#include "position/position.h"
#include "search/worker.h"
#include "support/support.h"
#include "support/text.h"
#include "testmode/bench.h"

namespace {

const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// ---- a random network, written as the format says ----------------------------------------------
struct random_net {
    // Flat arrays in file order. w1 holds 256 weights for each of 768 features, so feature f, lane
    // i is at f * 256 + i. w2 holds 256 weights for the mover's half, then 256 for the other
    // side's.
    std::vector<int16_t> w1, b1, w2;
    int32_t b2;
};

// Weights in the ranges a trained network's lie in, so that the first layer's values fall on
// both sides of the clamp.
random_net makenet(uint32_t seed) {
    // The draws are made in the order of the file's fields. Changing the order, or adding a draw
    // between them, changes every network made from a given seed.
    std::mt19937 rng(seed);
    // Both ends are included: in(-40, 40) takes the remainder by 81 and adds -40. A plain
    // remainder gives the same weights with any standard library, which uniform_int_distribution
    // does not promise.
    auto in = [&rng](int lo, int hi) { return int16_t(lo + int(rng() % uint32_t(hi - lo + 1))); };
    random_net n;
    for (int i = 0; i < 768 * 256; ++i) n.w1.push_back(in(-40, 40));
    for (int i = 0; i < 256; ++i) n.b1.push_back(in(-60, 255));
    for (int i = 0; i < 512; ++i) n.w2.push_back(in(-127, 127));
    n.b2 = int32_t(rng() % 400000) - 200000;
    return n;
}

// Low byte first, whatever the machine's own order. The cast to unsigned comes before the shift,
// so a negative value gives its plain bytes: -2 is FE FF.
void put16(std::string &out, int16_t v) {
    out += char(uint16_t(v) & 0xFF);
    out += char(uint16_t(v) >> 8);
}

// Low byte first as in put16: 256 is written 00 01 00 00.
void put32(std::string &out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out += char((v >> (8 * k)) & 0xFF);
}

// 32-bit FNV-1a: exclusive or first, then the multiplication, wrapping modulo 2^32. The bytes must
// be read as unsigned, or one above 127 would be sign-extended and disturb the upper bits as well.
uint32_t checksum(const std::string &bytes) {
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// hidden changes just the number in the header. The weights written stay those of 256 lanes, so a
// file can claim another size and still carry a correct checksum.
std::string filebytes(const random_net &n, uint32_t hidden = 256) {
    std::string out = "ORVNNUE1";
    put32(out, hidden);
    for (int16_t v : n.w1) put16(out, v);
    for (int16_t v : n.b1) put16(out, v);
    for (int16_t v : n.w2) put16(out, v);
    put32(out, uint32_t(n.b2));
    // The checksum covers everything before it, magic and header included. It is computed before
    // put32 appends its first byte, so it never covers itself.
    put32(out, checksum(out));
    return out;
}

// ---- the formula, straight from a FEN ----------------------------------------------------------
// The features of both perspectives of a FEN's placement: rank 8 first, file a first.
std::vector<int> features(const std::string &fen, bool white_view) {
    std::vector<int> out;
    // Squares count from a1 = 0 to h8 = 63, while a FEN starts at a8, hence rank 7 first and
    // downwards at each slash.
    int rank = 7, file = 0;
    for (char ch : fen.substr(0, fen.find(' '))) {
        if (ch == '/') {
            --rank, file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else {
            const bool white = ch >= 'A' && ch <= 'Z';
            // The place in "pnbrqk" is the piece's number, pawn 0 to king 5, for both colours.
            const int type = int(std::string("pnbrqk").find(char(tolower(ch))));
            const int s = rank * 8 + file++;
            // The viewer's own pieces take features 0 to 383, the opponent's 384 to 767, and
            // Black's view flips the ranks. A white pawn on e2 is square 12: White sees feature
            // 12, Black sees (6 + 0) * 64 + (12 ^ 56) = 436.
            out.push_back(((white == white_view ? 0 : 1) * 6 + type) * 64 +
                          (white_view ? s : s ^ 56));
        }
    }
    return out;
}

// The bias plus the weight row of each active feature, added up in 64 bits so that the reference
// cannot wrap.
std::vector<int64_t> firstlayer(const random_net &n, const std::vector<int> &active) {
    std::vector<int64_t> acc(n.b1.begin(), n.b1.end());
    for (int f : active)
        for (int i = 0; i < 256; ++i) acc[size_t(i)] += n.w1[size_t(f) * 256 + size_t(i)];
    return acc;
}

// The placement has no spaces and the castling field no small w, so " w" can only be the side to
// move.
bool whitetomove(const std::string &fen) {
    return fen.find(" w") != std::string::npos;
}

// The quantised formula in 64-bit integers, with no lanes.
int integerreference(const random_net &n, const std::string &fen) {
    const bool white = whitetomove(fen);
    // The mover's view comes first, whichever colour that is, because the first 256 output weights
    // belong to the side to move.
    const std::vector<int64_t> halves[2] = {firstlayer(n, features(fen, white)),
                                            firstlayer(n, features(fen, !white))};
    int64_t sum = 0;
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 256; ++i) {
            const int64_t v = std::clamp<int64_t>(halves[h][size_t(i)], 0, 255);
            sum += v * v * n.w2[size_t(h * 256 + i)];
        }
    // The order of the divisions is part of the result, as each one cuts towards zero. One lane at
    // 255 with weight 64 and no bias gives 255 * 255 * 64 / 255 = 16320, then 16320 * 400 / 16320
    // = 400.
    return int((sum / 255 + n.b2) * 400 / (255 * 64));
}

// The float network the quantised one stands for.
double floatreference(const random_net &n, const std::string &fen) {
    const bool white = whitetomove(fen);
    const std::vector<int64_t> halves[2] = {firstlayer(n, features(fen, white)),
                                            firstlayer(n, features(fen, !white))};
    // In float terms a lane of 255 is 1.0 and an output weight of 64 is 1.0, so the output bias
    // carries both scales, 255 * 64.
    double out = n.b2 / (255.0 * 64.0);
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 256; ++i) {
            const double a = std::clamp(halves[h][size_t(i)] / 255.0, 0.0, 1.0);
            out += a * a * (n.w2[size_t(h * 256 + i)] / 64.0);
        }
    return out * 400;
}

// ---- a fixture with the network loaded ---------------------------------------------------------
class Network : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine_setup();
        dir = make_tempdir();
        good = makenet(20270101);
        write_file(path("good.net"), filebytes(good));
    }
    static void TearDownTestSuite() { remove_dir(dir); }
    // Loaded again before every test, because tests here leave another network active. A failed
    // assertion in SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(loadnetwork(path("good.net").c_str()), "");
        ASSERT_NE(active_network, nullptr);
    }
    static std::string path(const std::string &name) { return dir + "/" + name; }
    static inline std::string dir;
    static inline random_net good;
};

// 8 bytes of magic, 4 of hidden size, 2 * (196608 + 256 + 512) of weights and biases, 4 of output
// bias and 4 of checksum make 394772.
TEST_F(Network, FileHasTheSizeTheFormatGives) {
    EXPECT_EQ(filebytes(good).size(), NET_FILE_BYTES);
    EXPECT_EQ(NET_FILE_BYTES, 394772u);
}

// The first, the last and one inner weight of w1 are enough to show rows and columns swapped or
// shifted. w2[256] is the first weight of the other side's half.
TEST_F(Network, LoadedWeightsAreTheFilesByFeatureAndLane) {
    const network &n = *active_network;
    EXPECT_EQ(n.w1[0][0], good.w1[0]);
    EXPECT_EQ(n.w1[767][255], good.w1[767 * 256 + 255]);
    EXPECT_EQ(n.w1[300][17], good.w1[300 * 256 + 17]);
    EXPECT_EQ(n.b1[255], good.b1[255]);
    EXPECT_EQ(n.w2[256], good.w2[256]);
    EXPECT_EQ(n.b2, good.b2);
}

// ---- refusals ----------------------------------------------------------------------------------
struct refusal_case {
    const char *name;
    // Takes the bytes by value, so a case can change its copy without touching the good file.
    std::function<std::string(std::string)> spoil; // the good file's bytes to the bad file's
    const char *why;
};

// The messages also fix the order of the checks. An empty file is the wrong length too, and a
// changed magic spoils the checksum too, but both are refused for their first bytes. In
// HiddenSize128 the length and checksum are right and the header number alone is wrong.
const refusal_case REFUSALS[] = {
    {"WrongMagic", [](std::string b) { return b.replace(7, 1, "2"); },
     "not a network (its first bytes are not ORVNNUE1)"},
    {"OneByteShort", [](std::string b) { return b.substr(0, b.size() - 1); },
     "394771 bytes, a network has 394772"},
    {"OneByteLong", [](std::string b) { return b + '\0'; },
     "more than 394772 bytes, a network has 394772"},
    {"HiddenSize128", [](std::string) { return filebytes(makenet(7), 128); },
     "hidden size 128, the engine takes 256 only"},
    {"ChangedWeight", [](std::string b) { return b.replace(5000, 1, 1, char(b[5000] ^ 1)); },
     "checksum does not match"},
    {"ChangedChecksum",
     [](std::string b) { return b.replace(b.size() - 1, 1, 1, char(b.back() ^ 0x80)); },
     "checksum does not match"},
    {"Empty", [](std::string) { return std::string(); },
     "not a network (its first bytes are not ORVNNUE1)"},
};

// GoogleTest finds this by the argument's type and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const refusal_case &c, std::ostream *os) {
    *os << c.name;
}

class Refused : public Network, public testing::WithParamInterface<refusal_case> {};

TEST_P(Refused, FileIsRefusedWithItsLineAndThePreviousNetworkStays) {
    const refusal_case &c = GetParam();
    // The position is set and scored before the bad load, so the score taken afterwards has
    // something to be compared with.
    setup_position(START_FEN);
    const network *before = active_network;
    const uint32_t generation = network_generation;
    const int score = networkscore(scratch, pos);
    const std::string bad = path(std::string(c.name) + ".net");
    write_file(bad, c.spoil(filebytes(good)));
    EXPECT_EQ(loadnetwork(bad.c_str()),
              "EvalFile " + bad + ": " + c.why + "; the previous evaluation stays.");
    EXPECT_EQ(active_network, before);
    // The generation must stand still as well as the pointer: a refused file is not a change of
    // network.
    EXPECT_EQ(network_generation, generation);
    EXPECT_EQ(networkscore(scratch, pos), score);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Network, Refused, testing::ValuesIn(REFUSALS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Network, MissingFileAndDirectoryAreRefusedAsUnreadable) {
    const network *before = active_network;
    for (const std::string &bad : {path("none.net"), dir}) {
        EXPECT_EQ(loadnetwork(bad.c_str()),
                  "EvalFile " + bad + ": cannot be read; the previous evaluation stays.");
        EXPECT_EQ(active_network, before);
    }
}

// ---- the accumulators along make/unmake --------------------------------------------------------
// What a walk met, so that a test can tell it covered every kind of move.
struct walk_seen {
    // The counters overlap. A castle is also quiet, and a capturing promotion is also a capture.
    int quiet = 0, captures = 0, castles[2] = {}, en_passant = 0, promotion_captures = 0, nulls = 0;
    void count(move m) {
        const int f = move_flags(m);
        // count is called after makemove, when pos.side is already the opponent, so the mover is
        // pos.side ^ 1.
        if (f & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) ++castles[pos.side ^ 1];
        if (f & MF_ENPASSANT) ++en_passant;
        if ((f & MF_PROMOTE) && (f & MF_CAPTURE)) ++promotion_captures;
        if (f & MF_CAPTURE) ++captures;
        if (!(f & MF_CAPTURE)) ++quiet;
    }
};

// Every legal line to depth, with a null move tried at every inner node; visit at each node
// reached (leaves_only: at the leaves alone).
void walk(int depth, bool leaves_only, walk_seen &seen, const std::function<void()> &visit) {
    // The visit comes before the children, so at every inner node a visitor can prepare what the
    // nodes below build on.
    if (!leaves_only || depth == 0) visit();
    if (depth == 0) return;
    genmoves(pos);
    checkcondition(pos);
    // The moves of this ply lie between its own start and the next ply's. The bounds are read
    // through pos.ply, which the recursion must have brought back.
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const move m = pos.move_stack[i].m;
        // makemove returns zero for a move that cannot be played. Such a move is neither counted
        // nor unmade.
        if (!makemove(pos, m)) continue;
        seen.count(m);
        walk(depth - 1, leaves_only, seen, visit);
        unmakemove(pos);
    }
    // No null move in check, since passing would leave the king to be captured. The moves above
    // have all been unmade here, so side and ply are this node's again.
    if (!pos.in_check[pos.side][pos.ply]) {
        makenull(pos);
        ++seen.nulls;
        walk(depth - 1, leaves_only, seen, visit);
        unmakenull(pos);
    }
}

// With leaves_only nothing asks for an accumulator at the inner nodes, so a leaf's must be brought
// forward over several moves at once. Without it each step starts from the node just above.
struct walk_case {
    const char *name, *fen;
    int depth;
    bool leaves_only;
};

// The FENs are chosen for the moves they allow: rights on both wings, pawns on the seventh rank
// beside pieces to take, and an en passant square set at the root or one that arises only after a
// double step.
const walk_case WALKS[] = {
    {"CastlesBothWingsEveryNode",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, false},
    {"CastlesBothWingsLeaves",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, true},
    {"BlackCastlesEveryNode", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 3, false},
    {"PromotionCapturesEveryNode",
     "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, false},
    {"PromotionCapturesLeaves", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     3, true},
    {"EnPassantEveryNode", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 3,
     false},
    {"EnPassantLeaves", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, true},
};

void PrintTo(const walk_case &c, std::ostream *os) {
    *os << c.name;
}

class Incremental : public Network, public testing::WithParamInterface<walk_case> {};

TEST_P(Incremental, AccumulatorEqualsARefreshAfterEveryMove) {
    const walk_case &c = GetParam();
    setup_position(c.fen);
    const network &n = *active_network;
    currentaccumulator(scratch, pos,
                       n); // the root, from which the leaves' accumulators are brought forward
    int visits = 0, differing = 0;
    walk_seen seen;
    walk(c.depth, c.leaves_only, seen, [&] {
        // One static object serves all the visits, and the refresh fills it from the board alone
        // before each comparison.
        static accumulator fresh;
        refreshaccumulator(pos, n, fresh);
        const accumulator &a = currentaccumulator(scratch, pos, n);
        // Differences are counted rather than reported at each node, so a broken update gives one
        // line with a total and not thousands. The comparison is bitwise over both perspectives.
        differing += memcmp(a.v, fresh.v, sizeof fresh.v) != 0;
        ++visits;
    });
    // Guards against a walk that found next to nothing, where zero differences would prove
    // nothing.
    EXPECT_GT(visits, 100);
    EXPECT_EQ(differing, 0) << "of " << visits;
    EXPECT_GT(seen.quiet, 0);
    EXPECT_GT(seen.captures, 0);
    EXPECT_GT(seen.nulls, 0);
}

INSTANTIATE_TEST_SUITE_P(Network, Incremental, testing::ValuesIn(WALKS),
                         [](const auto &info) { return std::string(info.param.name); });

// The walks above do meet each kind of move they are named for.
TEST_F(Network, WalksMeetCastlesEnPassantAndPromotionCaptures) {
    // One tally for all the walks together, two plies deep, with a visitor that does nothing. A
    // kind of move that no FEN reaches leaves its counter at zero and fails below.
    walk_seen seen;
    for (const walk_case &c : WALKS) {
        setup_position(c.fen);
        walk(2, true, seen, [] {});
    }
    EXPECT_GT(seen.castles[WHITE], 0);
    EXPECT_GT(seen.castles[BLACK], 0);
    EXPECT_GT(seen.en_passant, 0);
    EXPECT_GT(seen.promotion_captures, 0);
}

// A new network's accumulators are never taken from the old one's, even for the same position.
TEST_F(Network, ANewNetworkRecomputesTheAccumulatorOfTheSamePosition) {
    setup_position(START_FEN);
    // Scoring here leaves scratch with an accumulator for this very position, made from the old
    // weights. Both later scores would be wrong if it were matched by position alone.
    const int old_score = networkscore(scratch, pos);
    const random_net other = makenet(99);
    write_file(path("other.net"), filebytes(other));
    ASSERT_EQ(loadnetwork(path("other.net").c_str()), "");
    EXPECT_EQ(networkscore(scratch, pos), integerreference(other, START_FEN));
    ASSERT_EQ(loadnetwork(path("good.net").c_str()), "");
    EXPECT_EQ(networkscore(scratch, pos), old_score);
}

// ---- the output --------------------------------------------------------------------------------
TEST_F(Network, ScoreIsTheFormulasOnEveryBenchPositionInBothVersions) {
    const network &n = *active_network;
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        const std::string fen = benchposition(i);
        setup_position(fen.c_str());
        const accumulator &a = currentaccumulator(scratch, pos, n);
        // The mover's half goes first, as in integerreference. Swapping the two would still give a
        // score, but one for the wrong side.
        const int portable = outputportable(n, a.v[pos.side], a.v[pos.xside]);
        EXPECT_EQ(portable, integerreference(good, fen)) << fen;
        // The first division loses less than 1 in 16320, about 0.025 after scaling by 400, and the
        // last one less than 1, so a tolerance of 2 covers the rounding and still shows a wrong
        // scale.
        EXPECT_NEAR(portable, floatreference(good, fen), 2.0) << fen;
        EXPECT_EQ(networkscore(scratch, pos), portable) << fen;
#if defined(__x86_64__)
        // Two conditions are needed: the preprocessor keeps the call out of builds for other
        // processors, and the run-time test keeps it from x86-64 machines without AVX2.
        if (avx2available()) {
            EXPECT_EQ(outputavx2(n, a.v[pos.side], a.v[pos.xside]), portable) << fen;
        }
#endif
    }
}

// Weights no trainer writes: products that do not fit 16 bits and lane sums that wrap. The two
// versions still give the same integer.
TEST_F(Network, VersionsAgreeEvenWhereTheArithmeticWraps) {
#if defined(__x86_64__)
    if (!avx2available()) GTEST_SKIP() << "no AVX2 on this processor";
    // Static, as a network holds close to 400 kB of weights, a lot for the stack. w1 and b1 stay
    // zero, because the output layer alone is run, on accumulators made by hand.
    static network wild;
    static accumulator acc;
    std::mt19937 rng(5);
    for (int round = 0; round < 50; ++round) {
        for (int16_t &w : wild.w2) w = int16_t(rng());
        wild.b2 = int32_t(rng());
        for (auto &half : acc.v)
            for (int16_t &v : half) v = int16_t(round % 2 ? rng() : 255 + rng() % 3);
        EXPECT_EQ(outputavx2(wild, acc.v[0], acc.v[1]), outputportable(wild, acc.v[0], acc.v[1]))
            << "round " << round;
    }
#else
    GTEST_SKIP() << "no AVX2 version on this machine";
#endif
}

// ---- the options -------------------------------------------------------------------------------
TEST_F(Network, EvaluationIsTheNetworksOnlyWithTheSwitchOn) {
    setup_position(START_FEN);
    // With the cache on, the second call could answer with the score stored before the switch was
    // changed, as the position is the same.
    cfg::use_evaluation_cache = 0;
    cfg::nnue = 0;
    const int hand = eval(scratch, pos, 0);
    cfg::nnue = 1;
    EXPECT_EQ(eval(scratch, pos, 0), integerreference(good, START_FEN));
    cfg::nnue = 0;
    // Switching back must give the first score again, so the network's score has left nothing
    // behind.
    EXPECT_EQ(eval(scratch, pos, 0), hand);
}

TEST_F(Network, FollowingTheOptionsSaysEachThingOnce) {
    cfg::nnue = 1;
    cfg::eval_file = path("good.net");
    // Brings the followed name and the option into line, so that the generation read next is a
    // fixed starting point.
    followevalfile();
    const uint32_t generation = network_generation;
    // The same name a second time: no message, no reading, no new generation.
    EXPECT_EQ(followevalfile(), "");
    EXPECT_EQ(network_generation, generation);
    EXPECT_EQ(followevalfile(true), "");
    EXPECT_EQ(network_generation, generation + 1) << "named again, the file is read again";
    cfg::eval_file = path("none.net");
    EXPECT_EQ(followevalfile(),
              "EvalFile " + cfg::eval_file + ": cannot be read; the previous evaluation stays.");
    EXPECT_NE(active_network, nullptr);
    // The refusal was reported by the call before. As long as the name stays the same it is not
    // repeated.
    EXPECT_EQ(followevalfile(), "");
    const network *named = active_network;
    cfg::eval_file = "";
    EXPECT_EQ(followevalfile(), "");
    EXPECT_NE(active_network, nullptr);
    EXPECT_NE(active_network, named) << "an empty name goes back to the built-in network";
    // One step for the forced second reading and one for the built-in network. The refused file
    // added none.
    EXPECT_EQ(network_generation, generation + 2);
    cfg::nnue = 0;
    EXPECT_EQ(followevalfile(), "");
}

// The engine carries the shipped network file: an empty eval_file uses exactly its weights.
TEST_F(Network, BuiltInNetworkIsTheShippedFile) {
    // On the heap because of its size. readnetwork fills this object alone, so the active network
    // is not involved in reading the reference.
    std::unique_ptr<network> shipped(new network);
    ASSERT_EQ(readnetwork((std::string(ORVAN_SOURCE_DIR) + "/eval/orvan.nnue").c_str(), *shipped),
              "");
    cfg::eval_file = "";
    // Forced with true, so the built-in network is taken even if an empty name was already being
    // followed. SetUp put the random network in place by a direct load, without the option.
    followevalfile(true);
    ASSERT_NE(active_network, nullptr);
    // Field by field instead of the whole struct, so that padding bytes cannot cause a difference.
    EXPECT_EQ(memcmp(active_network->w1, shipped->w1, sizeof shipped->w1), 0);
    EXPECT_EQ(memcmp(active_network->b1, shipped->b1, sizeof shipped->b1), 0);
    EXPECT_EQ(memcmp(active_network->w2, shipped->w2, sizeof shipped->w2), 0);
    EXPECT_EQ(active_network->b2, shipped->b2);
}

// The drivers' lines for input after the menu word, in a directory with the test options.
std::vector<std::string> driverlines(const std::string &input) {
    // Each run gets a directory of its own, removed before the status is checked, so a failed
    // check leaves nothing behind.
    const std::string engine = engine_dir(TEST_OPTIONS);
    const run_result r = run_binary(ORVAN_BIN, {}, engine, input);
    remove_dir(engine);
    EXPECT_EQ(r.status, 0) << r.out;
    return lines_of(r.out);
}

// The whole line must match, so a message with extra words before or after it does not count.
bool hasline(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// EvalFile through UCI and xboard: a refused file is one line in each protocol's words, and a
// good file plays.
TEST_F(Network, DriversLoadEvalFileAndSayWhatTheyRefuse) {
    const std::string bad = path("none.net"), refused = "EvalFile " + bad +
                                                        ": cannot be read; the previous "
                                                        "evaluation stays.";
    // The bad file is named while the options still have to switch the network on, and two more
    // options follow before the good file. The refusal must survive that order and yet appear
    // once.
    const std::vector<std::string> uci = driverlines(
        "uci\nsetoption name EvalFile value " + bad +
        "\nsetoption name nnue value true\nsetoption name pawn value 101\nsetoption name "
        "EvalFile value " +
        path("good.net") + "\nposition startpos\ngo depth 3\nquit\n");
    EXPECT_TRUE(hasline(uci, "info string " + refused));
    // Beside the line before uciok that says where the options came from.
    EXPECT_EQ(std::count_if(uci.begin(), uci.end(),
                            [](const std::string &l) {
                                return l.find("info string") == 0 &&
                                       l.find("info string options from ") != 0;
                            }),
              1);
    // A bestmove after the good file was named shows that the earlier refusal did not stop the
    // engine from playing.
    EXPECT_TRUE(std::any_of(uci.begin(), uci.end(),
                            [](const std::string &l) { return l.find("bestmove ") == 0; }));
    const std::vector<std::string> xboard =
        driverlines("xboard\nprotover 2\noption EvalFile=" + bad + "\noption nnue=1\nquit\n");
    // The same sentence as in UCI, with telluser in front in place of info string.
    EXPECT_TRUE(hasline(xboard, "telluser " + refused));
}

// The designed bench with a network loaded and the switch off keeps its node count; with the
// switch on the network decides.
TEST_F(Network, BenchKeepsItsNodesWithTheSwitchOff) {
    std::string ini = read_file(std::string(ORVAN_SOURCE_DIR) + "/tests/data/designed_option.ini");
    const size_t at = ini.find("[Evaluation]\n");
    ASSERT_NE(at, std::string::npos);
    auto bench = [&](const char *nnue) {
        std::string text = ini;
        // "[Evaluation]\n" is 13 characters long, so the two keys land directly under their
        // section heading. Each call inserts into a fresh copy of the text, so the runs do not add
        // to one another.
        text.insert(at + 13,
                    std::string("nnue=") + nnue + "\neval_file=" + path("good.net") + "\n");
        write_file(path("bench.ini"), text);
        const run_result r = run_binary(ORVAN_BIN, {"bench", "4", "1", path("bench.ini")}, dir, "");
        EXPECT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = lines_of(r.out);
        // One line for each position and a last one with the totals, whose first word is the node
        // count.
        EXPECT_EQ(lines.size(), size_t(BENCH_POSITIONS + 1)) << r.out;
        // The check above does not stop the lambda, so an empty output is caught here before
        // back() is called on it.
        return lines.empty() ? std::string() : words_of(lines.back())[0];
    };
    // The count is tied to the search and the hand evaluation under these options. A deliberate
    // change to either moves it, and the number must then be renewed.
    EXPECT_EQ(bench("0"), "428408");
    // A different count shows that nnue=1 reaches the search. Without this, a switch that did
    // nothing would pass the line above.
    EXPECT_NE(bench("1"), "428408");
}

} // namespace
