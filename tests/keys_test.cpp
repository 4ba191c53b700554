// Zobrist keys: the terms of a position's key, and the key file or the built-in keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/options.h"
#include "position/current.h"
#include "position/position.h"
#include "support/support.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// square_at takes the file from zero and the rank as its own digit: "e2" becomes (4, 2).
int sq(const char *name) {
    return square_at(name[0] - 'a', name[1] - '0');
}

uint64_t key_of(const char *fen) {
    EXPECT_EQ(setboard(pos, fen), 1) << fen;
    return pos.hash_key;
}

class Keys : public ::testing::Test {
  protected:
    void SetUp() override { engine_setup(TEST_OPTIONS); }
    void TearDown() override {
        cfg::verbose = 0;
        engine_setup(TEST_OPTIONS); // the shipped keys again for whatever runs next
    }
};

TEST_F(Keys, PositionKeyTerms) {
    ASSERT_EQ(setboard(pos, START), 1);
    uint64_t pieces = 0;
    for (int k = 0; k < 64; ++k) {
        const cell &c = pos.board[square_of[k]];
        if (c.piece != EMPTY) pieces ^= zobrist[c.color][c.piece][k];
    }
    EXPECT_EQ(pos.hash_key, pieces ^ zobrist_side ^ zobrist_castle[15] ^ zobrist_ep[0]);
    EXPECT_EQ(pos.hash_key, fullkey(pos));

    const uint64_t white = pos.hash_key;
    EXPECT_EQ(key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1") ^ white,
              zobrist_side);
    EXPECT_EQ(key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1") ^ white,
              zobrist_castle[15] ^ zobrist_castle[0]);
    EXPECT_EQ(key_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1") ^ white,
              zobrist_castle[15] ^ zobrist_castle[9]);
    EXPECT_EQ(key_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1") ^
                  key_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"),
              zobrist_ep[sq64[sq("e3")]] ^ zobrist_ep[0]);

    // The three small tables are rows of the big one.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(zobrist_ep[i], zobrist[0][0][i]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(zobrist_castle[i], zobrist[1][0][i]);
    EXPECT_EQ(zobrist_side, zobrist[1][0][20]);
}

// ---- the key file
// ------------------------------------------------------------------------------------

// Runs in a fresh directory and comes back to the previous one.
class KeyFile : public Keys {
  protected:
    std::string dir;
    char previous[PATH_MAX] = {};
    void SetUp() override {
        Keys::SetUp();
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        dir = make_tempdir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        unlink((dir + "/zobrist.dat").c_str());
        EXPECT_EQ(chdir(previous), 0);
        rmdir(dir.c_str());
        Keys::TearDown();
    }
    static std::string load() {
        return capture([] { initkeys(); });
    }
    static long size_of(const char *path) {
        struct stat st;
        return stat(path, &st) == 0 ? long(st.st_size) : -1;
    }
    // The keys in memory, in file order and byte order.
    static std::string keys_as_file() {
        std::string bytes;
        for (auto &c : zobrist)
            for (auto &p : c)
                for (uint64_t k : p)
                    for (int j = 0; j < 8; ++j) bytes += char(k >> (8 * j));
        return bytes;
    }
    static void expect_copies_made() {
        EXPECT_EQ(zobrist_ep[5], zobrist[0][0][5]);
        EXPECT_EQ(zobrist_castle[15], zobrist[1][0][15]);
        EXPECT_EQ(zobrist_side, zobrist[1][0][20]);
    }
    static std::string builtin_as_file() {
        builtinkeys();
        const std::string bytes = keys_as_file();
        memset(zobrist, 0, sizeof zobrist);
        return bytes;
    }
};

// Without a key file the keys are the built-in ones, silently, and no file is written.
TEST_F(KeyFile, MissingFileGivesTheBuiltInKeysAndWritesNothing) {
    const std::string builtin = builtin_as_file();
    for (int verbose : {0, 1}) {
        cfg::verbose = uint8_t(verbose);
        EXPECT_EQ(load(), verbose ? "Init Zobrist number...done\n" : "");
        EXPECT_EQ(keys_as_file(), builtin);
        expect_copies_made();
        EXPECT_EQ(size_of("zobrist.dat"), -1);
    }
}

// A file that cannot be used is said so in one line and left as it is; the built-in keys apply.
TEST_F(KeyFile, UnusableFilesAreLeftAloneAndTheBuiltInKeysUsed) {
    std::string repeated;
    for (int i = 0; i < 1024; ++i) repeated += "\x01\x02\x03\x04\x05\x06\x07\x08";
    std::string one_zero = builtin_as_file(), one_twin = one_zero;
    one_zero.replace(8 * 700, 8, std::string(8, '\0'));
    one_twin.replace(8 * 1023, 8, one_twin.substr(8 * 3, 8));
    const std::string short_read =
        "I/O error reading zobrist data file; using the built-in keys.\n";
    const std::string bad_keys =
        "zobrist.dat holds zero or repeated keys; using the built-in keys.\n";
    const struct {
        std::string bytes, line;
    } rows[] = {
        {std::string(8191, '\x5a'), short_read},
        {"", short_read},
        {std::string(4000, '\x5a'), short_read},
        {std::string(8192, '\0'), bad_keys},
        {std::string(8192, '\x5a'), bad_keys},
        {repeated, bad_keys},
        {one_zero, bad_keys},
        {one_twin, bad_keys},
    };
    const std::string builtin = builtin_as_file();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bytes.size());
        write_file("zobrist.dat", r.bytes);
        cfg::verbose = 0;
        EXPECT_EQ(load(), r.line);
        EXPECT_EQ(keys_as_file(), builtin);
        expect_copies_made();
        EXPECT_EQ(read_file("zobrist.dat"), r.bytes);
    }
    cfg::verbose = 1;
    EXPECT_EQ(load(), "Init Zobrist number..." + bad_keys + "done\n");
}

// A name that is no regular file, or one that cannot be opened (a link to itself, which even
// root cannot open), is left alone.
TEST_F(KeyFile, UnopenableNamesAreLeftAloneAndTheBuiltInKeysUsed) {
    const std::string builtin = builtin_as_file();
    ASSERT_EQ(mkdir("zobrist.dat", 0755), 0); // an empty directory could be removed: it must not be
    EXPECT_EQ(load(), "zobrist.dat is not a regular file; using the built-in keys.\n");
    EXPECT_EQ(keys_as_file(), builtin);
    struct stat st;
    ASSERT_EQ(stat("zobrist.dat", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir("zobrist.dat");

    ASSERT_EQ(symlink("zobrist.dat", "zobrist.dat"), 0);
    memset(zobrist, 0, sizeof zobrist);
    EXPECT_EQ(load(), "cannot open zobrist.dat; using the built-in keys.\n");
    EXPECT_EQ(keys_as_file(), builtin);
    unlink("zobrist.dat");
}

// A file without read permission is left as it is too. Root reads it all the same, so there the
// test has nothing to show.
TEST_F(KeyFile, FileWithoutReadPermissionIsLeftAloneAndTheBuiltInKeysUsed) {
    const std::string builtin = builtin_as_file();
    write_file("zobrist.dat", std::string(8192, '\x5a'));
    ASSERT_EQ(chmod("zobrist.dat", 0), 0);
    if (access("zobrist.dat", R_OK) == 0) GTEST_SKIP() << "this user (root) reads it regardless";
    EXPECT_EQ(load(), "cannot open zobrist.dat; using the built-in keys.\n");
    EXPECT_EQ(keys_as_file(), builtin);
    expect_copies_made();
    struct stat st;
    ASSERT_EQ(stat("zobrist.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0u);
    EXPECT_EQ(st.st_size, 8192);
}

// A usable file's keys are read, in little-endian order, up to 8192 bytes, and never rewritten.
TEST_F(KeyFile, LongerFileIsReadUpTo8192Bytes) {
    std::string bytes;
    uint64_t x = 7; // a 64-bit linear congruential walk: 1024 distinct non-zero keys
    for (int i = 0; i < 8192; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        bytes += char(x >> 56);
    }
    write_file("zobrist.dat", bytes + std::string(100, '\xff'));
    cfg::verbose = 0;
    EXPECT_EQ(load(), "");
    EXPECT_EQ(keys_as_file(), bytes);
    EXPECT_EQ(read_file("zobrist.dat"), bytes + std::string(100, '\xff'));
    expect_copies_made();
    // Little-endian: the first key's lowest byte comes first.
    EXPECT_EQ(zobrist[0][0][0] & 0xFF, uint64_t(uint8_t(bytes[0])));
    EXPECT_EQ(zobrist[0][0][0] >> 56, uint64_t(uint8_t(bytes[7])));
}

} // namespace
