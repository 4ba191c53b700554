// The network evaluation: loading the weights, the accumulators and their updates, the output.
#include "eval/network.h"

#include "eval/embedded.h"
#include "eval/scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The accumulator updates are built twice, as the evaluation's hottest procedures are
// (EVAL_HOT in eval/bitboards.h, under the same conditions), and the loader picks the AVX2
// version where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__) &&       \
    !defined(__SANITIZE_THREAD__)
#define ROWS_HOT __attribute__((target_clones("avx2", "default")))
#else
#define ROWS_HOT
#endif

namespace {

// The owner of active_network when a file gave it, and the file last tried.
std::unique_ptr<network> loaded;
std::string tried_path;

// ---- features ---------------------------------------------------------------------------------
// The network's piece types P N B R Q K = 0..5 by the board's piece code.
constexpr int8_t net_type[8] = {-1, 0, 0, 1, 2, 3, 4, 5};

// The network's square (0 = a1) of a board square: sq64 counts from a8.
inline int netsquare(int sq) {
    return sq64[sq] ^ 56;
}

inline const int16_t *row(const network &n, int p, int c, int code, int sq) {
    return n.w1[featureindex(p, c, net_type[code], netsquare(sq))];
}

// dst = src + the rows of add - the rows of sub, lane by lane in int16 (two's complement, as
// the AVX2 adds wrap).
template <int Adds, int Subs>
[[gnu::always_inline]] inline void shift(int16_t *dst, const int16_t *src,
                                         const int16_t *const *add, const int16_t *const *sub) {
    for (int i = 0; i < NET_HIDDEN; ++i) {
        int v = src[i];
        for (int k = 0; k < Adds; ++k) v += add[k][i];
        for (int k = 0; k < Subs; ++k) v -= sub[k][i];
        dst[i] = int16_t(v);
    }
}

// The pieces one move takes off the board and puts on: at most two of each (a castle moves
// king and rook, a capture takes one more off).
struct piece_changes {
    int adds = 0, subs = 0;
    int add_color[2], add_code[2], add_square[2];
    int sub_color[2], sub_code[2], sub_square[2];
    void on(int c, int code, int sq) {
        add_color[adds] = c, add_code[adds] = code, add_square[adds++] = sq;
    }
    void off(int c, int code, int sq) {
        sub_color[subs] = c, sub_code[subs] = code, sub_square[subs++] = sq;
    }
};

// What the move of record h, made by mover, changed on the board; none for a null move.
piece_changes changesof(const Position &pos, const hist_rec &h, int mover) {
    piece_changes ch;
    const move m = h.move;
    if (!m) return ch;
    const int flags = move_flags(m);
    ch.off(mover, h.moved_piece, move_from(m));
    ch.on(mover, move_piece(m), landing(m));
    if (flags & MF_CAPTURE) ch.off(mover ^ 1, h.cap_piece, h.cap_square);
    if (flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) {
        const int r = castlerightof(m);
        ch.off(mover, ROOK, pos.castle_rules.rook_home[r]);
        ch.on(mover, ROOK, castle_rook_to[r]);
    }
    return ch;
}

// How many rows bringing an accumulator over the move of h costs.
inline int rowsof(const hist_rec &h) {
    if (!h.move) return 0;
    const int flags = move_flags(h.move);
    return 2 + bool(flags & MF_CAPTURE) + 2 * bool(flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG));
}

// dst from src over the move of h, made by mover.
ROWS_HOT void bringforward(const Position &pos, const network &n, const hist_rec &h, int mover,
                           const accumulator &src, accumulator &dst) {
    const piece_changes ch = changesof(pos, h, mover);
    for (int p = 0; p < 2; ++p) {
        const int16_t *add[2], *sub[2];
        for (int k = 0; k < ch.adds; ++k)
            add[k] = row(n, p, ch.add_color[k], ch.add_code[k], ch.add_square[k]);
        for (int k = 0; k < ch.subs; ++k)
            sub[k] = row(n, p, ch.sub_color[k], ch.sub_code[k], ch.sub_square[k]);
        int16_t *d = dst.v[p];
        const int16_t *s = src.v[p];
        if (ch.adds == 0)
            memcpy(d, s, sizeof dst.v[p]);
        else if (ch.adds == 1 && ch.subs == 1)
            shift<1, 1>(d, s, add, sub);
        else if (ch.adds == 1)
            shift<1, 2>(d, s, add, sub);
        else
            shift<2, 2>(d, s, add, sub);
    }
}

inline bool holds(const accumulator &a, uint64_t key, uint32_t generation) {
    return a.key == key && a.generation == generation;
}

// How many plies up the stack the nearest accumulator that holds its own position is, when
// bringing it forward adds fewer rows than a refresh, which adds one per piece; else 0.
int nearestheld(const eval_scratch &scratch, const Position &pos, int p, int hp,
                uint32_t generation) {
    // Most often the parent holds its position: one move is then brought over without counting
    // the pieces, a few rows more than a refresh only with three or four pieces on the board.
    if (p >= 1 && hp >= 1 &&
        holds(scratch.accumulators[p - 1], pos.game_history[hp - 1].hash, generation))
        return 1;
    const int budget = __builtin_popcountll(pos.occupied[WHITE] | pos.occupied[BLACK]);
    int cost = 0;
    for (int k = 1; k <= std::min(p, hp); ++k) {
        cost += rowsof(pos.game_history[hp - k]);
        if (cost >= budget) return 0;
        if (holds(scratch.accumulators[p - k], pos.game_history[hp - k].hash, generation)) return k;
    }
    return 0;
}

// ---- the file ---------------------------------------------------------------------------------
uint32_t fnv1a(const uint8_t *bytes, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

uint32_t u32at(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Little-endian int16 values from p into out.
const uint8_t *readint16s(const uint8_t *p, int16_t *out, int count) {
    for (int i = 0; i < count; ++i, p += 2) out[i] = int16_t(uint16_t(p[0] | p[1] << 8));
    return p;
}

// The whole file, or false when it cannot be read; one byte more than a network is enough to
// tell that the size is wrong.
bool readbytes(const char *path, std::vector<uint8_t> &bytes) {
    if (notregularfile(path)) return false;
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    bytes.resize(NET_FILE_BYTES + 1);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    return true;
}

std::string refusal(const char *path, const std::string &why) {
    return std::string("EvalFile ") + path + ": " + why + "; the previous evaluation stays.";
}

} // namespace

// ---- the accumulators -------------------------------------------------------------------------
ROWS_HOT void refreshaccumulator(const Position &pos, const network &n, accumulator &a) {
    for (int p = 0; p < 2; ++p) {
        int16_t *v = a.v[p];
        memcpy(v, n.b1, sizeof n.b1);
        for (int c = 0; c < 2; ++c)
            for (const plist_entry &e : pos.piece_list[c]) {
                if (!e.alive) continue;
                const int16_t *r = row(n, p, c, pos.board[e.square].piece, e.square);
                for (int i = 0; i < NET_HIDDEN; ++i) v[i] = int16_t(v[i] + r[i]);
            }
    }
}

const accumulator &currentaccumulator(eval_scratch &scratch, const Position &pos,
                                      const network &n) {
    const int p = pos.ply, hp = pos.hply;
    const uint32_t generation = network_generation;
    accumulator &top = scratch.accumulators[p];
    if (holds(top, pos.hash_key, generation)) return top;
    const int k = nearestheld(scratch, pos, p, hp, generation);
    if (k == 0) refreshaccumulator(pos, n, top);
    // From the ancestor k plies up to the top, each move made by the side not to move after it;
    // the plies between keep what they were brought to, for their other children.
    for (int j = k; j >= 1; --j) {
        accumulator &dst = scratch.accumulators[p - j + 1];
        bringforward(pos, n, pos.game_history[hp - j], pos.side ^ (j & 1),
                     scratch.accumulators[p - j], dst);
        if (j > 1) dst.key = pos.game_history[hp - j + 1].hash, dst.generation = generation;
    }
    top.key = pos.hash_key;
    top.generation = generation;
    return top;
}

// ---- the output -------------------------------------------------------------------------------
namespace {

// The lanes of the sum: AVX2's eight int32 lanes each take two neighbouring products of every
// sixteen, and wrap on overflow; the portable sum keeps the same lanes so as to give the same
// integer even for weights whose products do not fit.
constexpr int SUM_LANES = 8;

int finish(int64_t sum, int32_t b2) {
    const int64_t out = sum / NET_QA + b2;
    return int(out * NET_SCALE / (NET_QA * NET_QB));
}

// One value's term as AVX2 computes it: the clamped value times its weight in 16 bits, then
// times the value again in 32.
inline uint32_t term(int16_t a, int16_t w) {
    const int v = std::min<int>(std::max<int>(a, 0), NET_QA);
    return uint32_t(int32_t(int16_t(v * w)) * v);
}

// Each of the sixteen positions in a block of values sums on its own, and each lane then adds
// its two: the same sums modulo 2^32 as AVX2's, in a loop that a compiler turns into vector code.
void addhalf(uint32_t lanes[SUM_LANES], const int16_t *acc, const int16_t *w) {
    constexpr int BLOCK = 2 * SUM_LANES;
    uint32_t part[BLOCK] = {};
    for (int i = 0; i < NET_HIDDEN; i += BLOCK)
        for (int e = 0; e < BLOCK; ++e) part[e] += term(acc[i + e], w[i + e]);
    for (int k = 0; k < SUM_LANES; ++k) lanes[k] += part[2 * k] + part[2 * k + 1];
}

int64_t lanesum(const uint32_t lanes[SUM_LANES]) {
    int64_t sum = 0;
    for (int k = 0; k < SUM_LANES; ++k) sum += int32_t(lanes[k]);
    return sum;
}

} // namespace

int outputportable(const network &n, const int16_t *stm, const int16_t *other) {
    uint32_t lanes[SUM_LANES] = {};
    addhalf(lanes, stm, n.w2);
    addhalf(lanes, other, n.w2 + NET_HIDDEN);
    return finish(lanesum(lanes), n.b2);
}

#if defined(__x86_64__)
namespace {

[[gnu::target("avx2")]] inline __m256i avx2half(__m256i sum, const int16_t *acc, const int16_t *w) {
    const __m256i zero = _mm256_setzero_si256(), qa = _mm256_set1_epi16(NET_QA);
    for (int i = 0; i < NET_HIDDEN; i += 16) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i *>(acc + i));
        const __m256i v = _mm256_min_epi16(_mm256_max_epi16(a, zero), qa);
        const __m256i vw =
            _mm256_mullo_epi16(v, _mm256_load_si256(reinterpret_cast<const __m256i *>(w + i)));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(vw, v));
    }
    return sum;
}

} // namespace

[[gnu::target("avx2")]] int outputavx2(const network &n, const int16_t *stm, const int16_t *other) {
    __m256i sum = avx2half(_mm256_setzero_si256(), stm, n.w2);
    sum = avx2half(sum, other, n.w2 + NET_HIDDEN);
    alignas(32) uint32_t lanes[SUM_LANES];
    _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), sum);
    return finish(lanesum(lanes), n.b2);
}

bool avx2available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
bool avx2available() {
    return false;
}
#endif

namespace {
// Read once at start-up: the processor does not change under the engine.
const bool use_avx2 = avx2available();
} // namespace

int networkscore(eval_scratch &scratch, const Position &pos) {
    const network &n = *active_network;
    const accumulator &a = currentaccumulator(scratch, pos, n);
#if defined(__x86_64__)
    if (use_avx2) return outputavx2(n, a.v[pos.side], a.v[pos.xside]);
#endif
    return outputportable(n, a.v[pos.side], a.v[pos.xside]);
}

void readyrootaccumulator(eval_scratch &scratch, const Position &pos) {
    if (networkon()) currentaccumulator(scratch, pos, *active_network);
}

// ---- loading ----------------------------------------------------------------------------------
namespace {
// A network file's bytes into n; "" when they are one, else the one line saying why not.
std::string parsenetwork(const uint8_t *p, size_t size, network &n) {
    if (size < sizeof NET_MAGIC + 4 || memcmp(p, NET_MAGIC, sizeof NET_MAGIC))
        return "not a network (its first bytes are not ORVNNUE1)";
    const uint32_t hidden = u32at(p + sizeof NET_MAGIC);
    if (hidden != NET_HIDDEN)
        return "hidden size " + std::to_string(hidden) + ", the engine takes " +
               std::to_string(NET_HIDDEN) + " only";
    if (size != NET_FILE_BYTES)
        return (size > NET_FILE_BYTES ? "more than " + std::to_string(NET_FILE_BYTES)
                                      : std::to_string(size)) +
               " bytes, a network has " + std::to_string(NET_FILE_BYTES);
    const size_t body = NET_FILE_BYTES - 4;
    if (fnv1a(p, body) != u32at(p + body)) return "checksum does not match";
    p += sizeof NET_MAGIC + 4;
    p = readint16s(p, &n.w1[0][0], NET_INPUTS * NET_HIDDEN);
    p = readint16s(p, n.b1, NET_HIDDEN);
    p = readint16s(p, n.w2, 2 * NET_HIDDEN);
    n.b2 = int32_t(u32at(p));
    return "";
}
} // namespace

std::string readnetwork(const char *path, network &n) {
    std::vector<uint8_t> bytes;
    if (!readbytes(path, bytes)) return "cannot be read";
    return parsenetwork(bytes.data(), bytes.size(), n);
}

namespace {
network builtin_network;
// The built-in network, read once before main; null only in a build whose file is no network,
// which the tests refuse.
const network *readbuiltin() {
    const bool ok =
        parsenetwork(orvan_embedded_network, embeddednetworksize(), builtin_network).empty();
    return ok ? &builtin_network : nullptr;
}
const network *const builtin = readbuiltin();
} // namespace

// Generation 0 marks an accumulator that holds nothing; the built-in network is the first.
const network *active_network = builtin;
uint32_t network_generation = 1;

std::string loadnetwork(const char *path) {
    std::unique_ptr<network> n(new (std::nothrow) network);
    if (!n) return refusal(path, "no memory for the network");
    const std::string why = readnetwork(path, *n);
    if (!why.empty()) return refusal(path, why);
    loaded = std::move(n);
    active_network = loaded.get();
    ++network_generation;
    return "";
}

std::string followevalfile(bool reread) {
    if (!reread && cfg::eval_file == tried_path) return "";
    tried_path = cfg::eval_file;
    if (!tried_path.empty()) return loadnetwork(tried_path.c_str());
    if (active_network != builtin) {
        loaded.reset();
        active_network = builtin;
        ++network_generation;
    }
    return "";
}
