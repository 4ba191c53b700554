// Zobrist keys: the key file zobrist.dat, key generation and the key of a whole position.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/options.h"
#include "position/position.h"

uint64_t zobrist[2][8][64];
uint64_t zobrist_ep[64];
uint64_t zobrist_castle[16];
uint64_t zobrist_side;
uint64_t zobrist_sq[2][8][256];
uint64_t zobrist_ep_sq[256];

static const char KEY_FILE[] = "zobrist.dat";

uint64_t makekey() {
    uint64_t r1 = uint64_t(rand()), r2 = uint64_t(rand()), r3 = uint64_t(rand());
    uint64_t r4 = uint64_t(rand()), r5 = uint64_t(rand());
    return r1 ^ (r2 << 15) ^ (r3 << 30) ^ (r4 << 45) ^ (r5 << 60);
}

void copykeys() {
    for (int i = 0; i < 64; ++i) zobrist_ep[i] = zobrist[0][0][i];
    for (int i = 0; i < 16; ++i) zobrist_castle[i] = zobrist[1][0][i];
    zobrist_side = zobrist[1][0][20];
    for (int k = 0; k < 64; ++k) {
        const int sq = square_of[k];
        zobrist_ep_sq[sq] = zobrist_ep[k];
        for (int c = 0; c < 2; ++c)
            for (int p = 0; p < 8; ++p) zobrist_sq[c][p][sq] = zobrist[c][p][k];
    }
    zobrist_ep_sq[0] = zobrist_ep[0];
}

static uint64_t *keyat(int n) {
    return &zobrist[n / 512][(n / 64) % 8][n % 64];
}

// Makes the 1024 keys in file order from rand().
static void buildkeys() {
    for (int n = 0; n < 1024; ++n) *keyat(n) = makekey();
}

// The shipped zobrist.dat was made by rand() after srand(BUILTIN_KEY_SEED). That generator is
// written out here (an additive generator, x[i] = x[i-31] + x[i-3], seeded by a multiplicative
// one and run 310 steps before its first output), so the built-in keys equal that file on
// every machine and with every C library.
constexpr uint32_t BUILTIN_KEY_SEED = 1797916986;
constexpr int ADDITIVE_LAG = 31, ADDITIVE_TAP = 3, ADDITIVE_WARMUP = 310;
constexpr int KEY_COUNT = 1024, RANDS_PER_KEY = 5;

constexpr std::array<uint64_t, KEY_COUNT> makebuiltinkeys() {
    constexpr int64_t MODULUS = 2147483647, MULTIPLIER = 16807;
    constexpr int RING = ADDITIVE_LAG + ADDITIVE_TAP;
    std::array<uint32_t, RING> x{};
    x[0] = BUILTIN_KEY_SEED;
    for (int i = 1; i < ADDITIVE_LAG; ++i) {
        const int64_t v = MULTIPLIER * int32_t(x[i - 1]) % MODULUS;
        x[i] = uint32_t(v < 0 ? v + MODULUS : v);
    }
    for (int i = ADDITIVE_LAG; i < RING; ++i) x[i] = x[i - ADDITIVE_LAG];
    int next = 0; // x[next] is the oldest value, x[i-34]
    auto step = [&] {
        const uint32_t v =
            x[(next + RING - ADDITIVE_LAG) % RING] + x[(next + RING - ADDITIVE_TAP) % RING];
        x[next] = v;
        next = (next + 1) % RING;
        return uint64_t(v >> 1);
    };
    for (int i = 0; i < ADDITIVE_WARMUP; ++i) step();
    std::array<uint64_t, KEY_COUNT> keys{};
    for (uint64_t &k : keys) {
        uint64_t r[RANDS_PER_KEY];
        for (uint64_t &v : r) v = step();
        k = r[0] ^ (r[1] << 15) ^ (r[2] << 30) ^ (r[3] << 45) ^ (r[4] << 60);
    }
    return keys;
}

void builtinkeys() {
    static constexpr std::array<uint64_t, KEY_COUNT> keys = makebuiltinkeys();
    for (int n = 0; n < KEY_COUNT; ++n) *keyat(n) = keys[n];
    copykeys();
}

void seededkeys(unsigned seed) {
    srand(seed);
    buildkeys();
    copykeys();
}

static int readkeys(FILE *in) {
    for (int n = 0; n < 1024; ++n) {
        unsigned char b[8];
        if (fread(b, 1, 8, in) != 8) return 0;
        uint64_t k = 0;
        for (int j = 7; j >= 0; --j) k = k << 8 | b[j];
        *keyat(n) = k;
    }
    return 1;
}

// 1 when the keys in memory are all non-zero and all different: keys that are not would make
// different positions equal (false repetitions, wrong table answers).
static int keysusable() {
    static uint64_t sorted[1024];
    memcpy(sorted, zobrist, sizeof sorted);
    std::sort(sorted, sorted + 1024);
    if (sorted[0] == 0) return 0;
    return std::adjacent_find(sorted, sorted + 1024) == sorted + 1024;
}

// 1 when path names something that is not a regular file (a directory, a FIFO, a device),
// which is then neither read, waited on nor removed.
int notregularfile(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

// Reads the key file; null when it holds usable keys, else why it is not used. A missing file
// needs no word: the built-in keys are the shipped file's.
static const char *loadkeyfile() {
    if (notregularfile(KEY_FILE)) return "zobrist.dat is not a regular file";
    FILE *f = fopen(KEY_FILE, "rb");
    if (!f) return errno == ENOENT ? "" : "cannot open zobrist.dat";
    const int read = readkeys(f);
    fclose(f);
    if (!read) return "I/O error reading zobrist data file";
    return keysusable() ? nullptr : "zobrist.dat holds zero or repeated keys";
}

void initkeys() {
    if (cfg::verbose) printf("Init Zobrist number...");
    // A key file that cannot be used is left as it is: the engine writes no file unasked.
    const char *refused = loadkeyfile();
    if (refused) {
        if (*refused) printf("%s; using the built-in keys.\n", refused);
        builtinkeys();
    } else {
        copykeys();
    }
    if (cfg::verbose) printf("done\n");
}

uint64_t fullkey(const Position &pos) {
    uint64_t k = zobrist_castle[pos.castle] ^ zobrist_ep[sq64[pos.ep]];
    if (pos.side == WHITE) k ^= zobrist_side;
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 16; ++s) {
            const plist_entry &e = pos.piece_list[c][s];
            if (e.alive) k ^= zobrist[c][pos.board[e.square].piece & 7][sq64[e.square]];
        }
    return k;
}

uint64_t fullpawnkey(const Position &pos) {
    uint64_t k = 0;
    for (int c = 0; c < 2; ++c) {
        const uint8_t code = c == WHITE ? WHITE_PAWN : BLACK_PAWN;
        for (uint64_t x = pos.pawns[c]; x; x &= x - 1)
            k ^= zobrist[c][code][63 - __builtin_ctzll(x)];
    }
    return k;
}
