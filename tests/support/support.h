// Test helpers: engine set-up with the tests' own parameters, stdout capture, running binaries.
#pragma once

#include <string>
#include <vector>

#include "position/position.h"

// Parameters the unit tests evaluate and search with, independent of the shipped option.ini.
extern const char *const TEST_OPTIONS;

// Resets every option, reads ini_text as an option.ini (none when null), fills piece_value and
// queen_knight_tandem when it has an Evaluation section, loads the shipped keys, builds the
// tables and scales the mobility thresholds.
void engine_setup(const char *ini_text = TEST_OPTIONS);

// setboard + the counters a caller resets; fails the test when the record is refused.
void setup_position(const char *fen);

// The legal moves of the current position at ply 0, in generation order.
std::vector<move> legalmoves();

// Plays the moves from fen in the test's own copy of the rules (set up with the test
// parameters); false at the first move that is not legal there.
bool playable(const char *fen, const std::vector<std::string> &moves);

// Everything the function writes to standard output.
std::string capture_stdout(void (*fn)(void *), void *arg);
template <class F> std::string capture(F f) {
    return capture_stdout([](void *p) { (*static_cast<F *>(p))(); }, &f);
}

// A fresh empty directory under the system's temporary directory.
std::string make_tempdir();
void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
// Copies a file of the source tree (option.ini, zobrist.dat) into dir.
void copy_shipped(const std::string &name, const std::string &dir);
// A fresh directory to start the engine in: option.ini with the text ini, the shipped zobrist.dat.
std::string engine_dir(const std::string &ini);
// Removes dir and everything in it.
void remove_dir(const std::string &dir);

struct run_result {
    std::string out;
    int status; // exit status, or 128 + signal
};
// Runs bin with args in dir, feeding input on standard input; waits at most timeout_s seconds.
run_result run_binary(const std::string &bin, const std::vector<std::string> &args,
                      const std::string &dir, const std::string &input, int timeout_s = 120);

// Everything set-up and make/unmake own, copied so that two states can be compared exactly.
struct snapshot {
    cell board[256];
    plist_entry list[2][16];
    int32_t side, xside, ply, hply, fifty;
    uint8_t ep, castle, castled, first_pawn[2];
    uint64_t hash, occupied[2], pawns[2];
    int32_t material[2];
    int8_t piece_count[2][8];
};

// The current state.
snapshot take_snapshot();
// Names of the fields in which two snapshots differ; empty when they are the same.
std::string differences(const snapshot &a, const snapshot &b);
