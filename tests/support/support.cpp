// Test helpers shared by every suite.
#include "support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/inifile.h"
#include "core/options.h"
#include "eval/eval.h"
#include "position/current.h"
#include "position/position.h"
#include "shell/shell.h"

const char *const TEST_OPTIONS = R"([General]
verbose=0
use_transposition=1
transposition_tables_size=16
use_evaluation_cache=1
evaluation_cache_size=65536
show_only_pv=0
thinking_on_opponent_time=0
[Search]
aspiration_window=50
pessimistic_depth=2
do_futility_pruning=1
futility_margin=200
ext_futility_margin=500
do_beta_pruning=1
[Evaluation]
pawn=100
knight=325
bishop=325
rook=500
queen=950
opening_phase=6
ending_phase=2
castling=20
castle_impossible=15
doubled_pawn=12
isolated_pawn=10
backward_pawn=8
passed_pawn=10
weakness_degree=4
double_bishop=30
blocked_passed_pawn=0
tandem=10
outpost=12
knight_bad_mobility=50
bishop_bad_mobility=50
superprotection=3
bad_knight=15
bad_bishop=15
pawn_in_center=10
piece_on_strong_square=8
piece_on_open_file=10
piece_on_half_open_file=0
hanging_pawns=5
pawn_majority=10
weak_square_of_one_color=10
queen_vs_bad_king=10
center_control=8
)";

static void load_shipped_keys() {
    std::string path = std::string(ORVAN_SOURCE_DIR) + "/zobrist.dat";
    FILE *f = fopen(path.c_str(), "rb");
    bool ok = f != nullptr;
    for (int c = 0; ok && c < 2; ++c)
        for (int p = 0; ok && p < 8; ++p)
            for (int i = 0; ok && i < 64; ++i) {
                unsigned char b[8];
                if (fread(b, 1, 8, f) != 8) {
                    ok = false;
                    break;
                }
                uint64_t k = 0;
                for (int j = 7; j >= 0; --j) k = k << 8 | b[j];
                zobrist[c][p][i] = k;
            }
    if (f) fclose(f);
    if (ok)
        copykeys();
    else
        seededkeys(20261222);
}

void engine_setup(const char *ini_text) {
    resetoptions();
    int has_eval = 0;
    if (ini_text) {
        FILE *f = tmpfile();
        fputs(ini_text, f);
        rewind(f);
        has_eval = readoptions(f);
        fclose(f);
    }
    if (has_eval) {
        deriveevaluation();
    } else {
        setpiecevalues(0, 0, 0, 0, 0);
        piece_value[KING] = 0;
        queen_knight_tandem = 0;
    }
    load_shipped_keys();
    inittables();
    scalemobility();
}

void setup_position(const char *fen) {
    ASSERT_EQ(setboard(pos, fen), 1) << fen;
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
}

std::vector<move> legalmoves() {
    pos.ply = 0;
    genmoves(pos);
    checkcondition(pos);
    std::vector<move> legal;
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i)
        if (makemove(pos, pos.move_stack[i].m)) {
            legal.push_back(pos.move_stack[i].m);
            unmakemove(pos);
        }
    return legal;
}

bool playable(const char *fen, const std::vector<std::string> &moves) {
    engine_setup();
    setup_position(fen);
    for (auto &text : moves) {
        move m = parsemove(pos, text.c_str());
        pos.ply = 0;
        checkcondition(pos);
        if (m == 0 || !makemove(pos, m)) return false;
    }
    return true;
}

std::string capture_stdout(void (*fn)(void *), void *arg) {
    fflush(stdout);
    FILE *tmp = tmpfile();
    int saved = dup(1);
    dup2(fileno(tmp), 1);
    fn(arg);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    rewind(tmp);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    fclose(tmp);
    return out;
}

std::string make_tempdir() {
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/orvan-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) ADD_FAILURE() << "mkdtemp failed";
    return std::string(buf.data());
}

void write_file(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void copy_shipped(const std::string &name, const std::string &dir) {
    write_file(dir + "/" + name, read_file(std::string(ORVAN_SOURCE_DIR) + "/" + name));
}

std::string engine_dir(const std::string &ini) {
    const std::string dir = make_tempdir();
    write_file(dir + "/option.ini", ini);
    copy_shipped("zobrist.dat", dir);
    return dir;
}

void remove_dir(const std::string &dir) {
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

run_result run_binary(const std::string &bin, const std::vector<std::string> &args,
                      const std::string &dir, const std::string &input, int timeout_s) {
    std::string in_path = dir + "/.stdin", out_path = dir + "/.stdout";
    write_file(in_path, input);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(bin.c_str()));
        for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    for (int waited = 0;; waited += 10) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (waited >= timeout_s * 1000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << bin << " did not end within " << timeout_s << " s";
            break;
        }
        usleep(10000);
    }
    run_result r;
    r.out = read_file(out_path);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    unlink(in_path.c_str());
    unlink(out_path.c_str());
    return r;
}

snapshot take_snapshot() {
    snapshot s;
    memcpy(s.board, pos.board, sizeof pos.board);
    memcpy(s.list, pos.piece_list, sizeof pos.piece_list);
    s.side = pos.side, s.xside = pos.xside, s.ply = pos.ply, s.hply = pos.hply, s.fifty = pos.fifty;
    s.ep = pos.ep, s.castle = pos.castle, s.castled = pos.castled;
    memcpy(s.first_pawn, pos.first_pawn, sizeof pos.first_pawn);
    s.hash = pos.hash_key;
    memcpy(s.occupied, pos.occupied, sizeof pos.occupied);
    memcpy(s.pawns, pos.pawns, sizeof pos.pawns);
    memcpy(s.material, pos.material, sizeof pos.material);
    memcpy(s.piece_count, pos.piece_count, sizeof pos.piece_count);
    return s;
}

std::string differences(const snapshot &a, const snapshot &b) {
    std::string d;
    auto field = [&](const char *name, const void *x, const void *y, size_t n) {
        if (memcmp(x, y, n) != 0) d += std::string(" ") + name;
    };
    field("board", a.board, b.board, sizeof a.board);
    field("piece_list", a.list, b.list, sizeof a.list);
    field("side", &a.side, &b.side, sizeof a.side);
    field("xside", &a.xside, &b.xside, sizeof a.xside);
    field("ply", &a.ply, &b.ply, sizeof a.ply);
    field("hply", &a.hply, &b.hply, sizeof a.hply);
    field("fifty", &a.fifty, &b.fifty, sizeof a.fifty);
    field("ep", &a.ep, &b.ep, 1);
    field("castle", &a.castle, &b.castle, 1);
    field("castled", &a.castled, &b.castled, 1);
    field("first_pawn", a.first_pawn, b.first_pawn, 2);
    field("hash_key", &a.hash, &b.hash, 8);
    field("occupied", a.occupied, b.occupied, 16);
    field("pawns", a.pawns, b.pawns, 16);
    field("material", a.material, b.material, 8);
    field("piece_count", a.piece_count, b.piece_count, 16);
    return d;
}
