// The UCI referee: the engine's process and pipes, lines read against a deadline, its scores.
#include "tools/referee.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/cli.h"
#include "tools/workers.h"

namespace {

constexpr size_t MAX_ENGINE_LINE = 1 << 16; // far past any UCI line: the engine is broken
constexpr size_t READ_CHUNK = 4096;

// Forks and runs the engine on two fresh pipes.
bool spawn(const char *path, referee *r) {
    int down[2], up[2];
    if (pipe(down) != 0) return false;
    if (pipe(up) != 0) {
        close(down[0]);
        close(down[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Dies with the worker, and holds none of its descriptors: a hung engine must not keep
        // the tool's own pipes open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(down[0], 0);
        dup2(up[1], 1);
        close_range(3, ~0U, 0);
        execl(path, path, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(down[0]);
    close(up[1]);
    if (pid < 0) {
        close(down[1]);
        close(up[0]);
        return false;
    }
    *r = referee{pid, down[1], up[0], "", r->timeout_s};
    return true;
}

bool sendline(referee *r, const std::string &text, std::string *why) {
    const std::string line = text + "\n";
    if (writeall(r->to, line.data(), line.size())) return true;
    *why = "does not read its input";
    return false;
}

// The next whole line of the engine's output (without its line end), waiting no later than
// deadline; false with *why set when the output ends, the deadline passes or a line has no end.
bool readline(referee *r, double deadline, std::string *line, std::string *why) {
    for (;;) {
        const size_t end = r->pending.find('\n');
        if (end != std::string::npos) {
            line->assign(r->pending, 0, end);
            r->pending.erase(0, end + 1);
            if (!line->empty() && line->back() == '\r') line->pop_back();
            return true;
        }
        if (r->pending.size() > MAX_ENGINE_LINE) return *why = "wrote an overlong line", false;
        const double left = deadline - seconds();
        if (left <= 0) {
            *why = "gave no answer within " + std::to_string(r->timeout_s) + " s";
            return false;
        }
        pollfd p{r->from, POLLIN, 0};
        const int ready = poll(&p, 1, int(left * 1000) + 1);
        if (ready < 0 && errno != EINTR) return *why = "cannot be read", false;
        if (ready <= 0) continue; // the deadline is checked above
        char buf[READ_CHUNK];
        const ssize_t k = read(r->from, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return *why = "ended (its output closed)", false;
        r->pending.append(buf, size_t(k));
    }
}

// Whether line is word or starts with word and a blank.
bool startswith(const std::string &line, const char *word) {
    const size_t n = strlen(word);
    return line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' ');
}

// Reads lines up to the one that starts with word; the last score on the lines before it goes
// to *score when asked for.
bool answer(referee *r, const char *word, std::optional<int> *score, std::string *why) {
    const double deadline = seconds() + r->timeout_s;
    std::string line;
    while (readline(r, deadline, &line, why)) {
        if (startswith(line, word)) return true;
        int cp;
        if (score && parsescore(line, &cp)) *score = cp;
    }
    return false;
}

} // namespace

bool parsescore(const std::string &line, int *cp) {
    if (!startswith(line, "info")) return false;
    const size_t at = line.find(" score ");
    if (at == std::string::npos || line.find(" string ") < at) return false;
    const char *p = line.c_str() + at + strlen(" score ");
    const bool mate = strncmp(p, "mate ", 5) == 0;
    if (!mate && strncmp(p, "cp ", 3) != 0) return false;
    p += mate ? 5 : 3;
    char *end;
    errno = 0;
    const long v = strtol(p, &end, 10);
    if (end == p || (*end && *end != ' ')) return false;
    // "mate 0" is the side to move mated; strtol's overflow saturates, and so does the cap.
    if (mate)
        *cp = v > 0 ? REFEREE_SCORE_CAP : -REFEREE_SCORE_CAP;
    else
        *cp = int(std::clamp<long>(v, -REFEREE_SCORE_CAP, REFEREE_SCORE_CAP));
    return true;
}

bool startreferee(const char *path, int hash_mb, int timeout_s, referee *r, std::string *why) {
    // A write to an engine that died must fail, not end the tool.
    signal(SIGPIPE, SIG_IGN);
    r->timeout_s = timeout_s;
    if (access(path, X_OK) != 0) return *why = "cannot be run", false;
    if (!spawn(path, r)) return *why = "could not be started", false;
    return sendline(r, "uci", why) && answer(r, "uciok", nullptr, why) &&
           sendline(r, "setoption name Threads value 1", why) &&
           sendline(r, "setoption name Hash value " + std::to_string(hash_mb), why) &&
           sendline(r, "isready", why) && answer(r, "readyok", nullptr, why);
}

bool clearreferee(referee *r, std::string *why) {
    return sendline(r, "ucinewgame", why) && sendline(r, "isready", why) &&
           answer(r, "readyok", nullptr, why);
}

bool referee_eval(referee *r, const std::string &fen, int depth, int *white_cp, std::string *why) {
    std::optional<int> score;
    if (!sendline(r, "position fen " + fen, why) ||
        !sendline(r, "go depth " + std::to_string(depth), why) ||
        !answer(r, "bestmove", &score, why))
        return false;
    if (!score) return *why = "ended its search without a score", false;
    const bool black_to_move = fen.compare(fen.find(' ') + 1, 1, "b") == 0;
    *white_cp = black_to_move ? -*score : *score;
    return true;
}

void stopreferee(referee *r) {
    if (r->pid < 0) return;
    // Nothing the engine holds is worth waiting for, and a hung one would never quit.
    std::string ignored;
    sendline(r, "quit", &ignored);
    close(r->to);
    close(r->from);
    kill(r->pid, SIGKILL);
    while (waitpid(r->pid, nullptr, 0) < 0 && errno == EINTR) {}
    *r = referee{-1, -1, -1, "", r->timeout_s};
}
