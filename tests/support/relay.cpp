// Engine processes on pipes, driven line by line as a chess GUI drives them.
#include "relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

long long monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int engine_start(engine_proc &e, const std::string &name, const std::string &bin,
                 const std::vector<std::string> &args, const std::string &dir) {
    // A GUI must survive writing to an engine that has died.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0) return 0;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return 0;
    }
    pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        for (int fd = 3; fd < 256; ++fd) close(fd);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(bin.c_str()));
        for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    fcntl(in[1], F_SETFD, FD_CLOEXEC);
    fcntl(out[0], F_SETFD, FD_CLOEXEC);
    e.name = name;
    e.pid = pid;
    e.to = in[1];
    e.from = out[0];
    e.pending.clear();
    e.ended = false;
    return 1;
}

void engine_send(engine_proc &e, const std::string &line) {
    if (e.to < 0) return;
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(e.to, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

static int takeline(engine_proc &e, std::string &line) {
    size_t nl = e.pending.find('\n');
    if (nl == std::string::npos) {
        // The last words of an engine whose output ended without a line end.
        if (!e.ended || e.pending.empty()) return 0;
        line = e.pending;
        e.pending.clear();
        return 1;
    }
    line = e.pending.substr(0, nl);
    e.pending.erase(0, nl + 1);
    return 1;
}

int engine_readany(engine_proc *const *engines, int count, int timeout_ms, int *who,
                   std::string &line) {
    long long until = monotonic_ms() + timeout_ms;
    for (;;) {
        for (int i = 0; i < count; ++i)
            if (takeline(*engines[i], line)) {
                *who = i;
                return 1;
            }
        pollfd fds[8];
        int index[8], n = 0;
        for (int i = 0; i < count && n < 8; ++i)
            if (!engines[i]->ended) {
                fds[n] = {engines[i]->from, POLLIN, 0};
                index[n++] = i;
            }
        if (n == 0) return 0;
        long long left = until - monotonic_ms();
        if (left <= 0) return 0;
        int r = poll(fds, nfds_t(n), int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return 0;
        for (int k = 0; k < n; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            engine_proc &e = *engines[index[k]];
            char buf[4096];
            ssize_t got = read(e.from, buf, sizeof buf);
            if (got > 0)
                e.pending.append(buf, size_t(got));
            else if (got == 0 || errno != EINTR)
                e.ended = true;
        }
    }
}

int engine_readline(engine_proc &e, std::string &line, int timeout_ms) {
    engine_proc *one[1] = {&e};
    int who;
    return engine_readany(one, 1, timeout_ms, &who, line);
}

int engine_expect(engine_proc &e, const std::string &prefix, int timeout_ms, std::string *line,
                  std::string *seen) {
    long long until = monotonic_ms() + timeout_ms;
    std::string l;
    for (;;) {
        long long left = until - monotonic_ms();
        if (left < 0 || !engine_readline(e, l, int(left))) return 0;
        if (seen) *seen += l + "\n";
        if (l.compare(0, prefix.size(), prefix) == 0) {
            if (line) *line = l;
            return 1;
        }
    }
}

int engine_stop(engine_proc &e, int timeout_ms) {
    if (e.pid < 0) return -1;
    engine_send(e, "quit");
    if (e.to >= 0) close(e.to);
    e.to = -1;
    int status = 0;
    long long until = monotonic_ms() + timeout_ms;
    for (;;) {
        pid_t r = waitpid(e.pid, &status, WNOHANG);
        if (r == e.pid) break;
        if (monotonic_ms() >= until) {
            kill(e.pid, SIGKILL);
            waitpid(e.pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    if (e.from >= 0) close(e.from);
    e.from = -1;
    e.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
