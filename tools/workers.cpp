// Forked workers joined to the parent by two pipes.
#include "tools/workers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The parent's ends of the running workers' pipes. A new worker closes its copies of them:
// holding a sibling's input open, it would keep that sibling from ever reading its end.
std::vector<int> parent_ends;

// Closes one of the parent's ends (unless closed already) and marks it -1.
void closeend(int *fd) {
    if (*fd < 0) return;
    parent_ends.erase(std::remove(parent_ends.begin(), parent_ends.end(), *fd), parent_ends.end());
    close(*fd);
    *fd = -1;
}

} // namespace

worker startworker(int index, int (*body)(int, int, int, void *), void *arg) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
        perror("pipe");
        exit(1);
    }
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        exit(1);
    }
    if (pid == 0) {
        close(down[1]);
        close(up[0]);
        for (const int fd : parent_ends) close(fd);
        _exit(body(index, down[0], up[1], arg));
    }
    close(down[0]);
    close(up[1]);
    parent_ends.push_back(down[1]);
    parent_ends.push_back(up[0]);
    return {pid, down[1], up[0]};
}

bool writeall(int fd, const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

bool readall(int fd, void *data, size_t n) {
    char *p = static_cast<char *>(data);
    while (n > 0) {
        const ssize_t k = read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

void closeoutput(worker *w) {
    closeend(&w->from);
}

int stopworker(worker *w, bool kill_it) {
    if (kill_it) kill(w->pid, SIGTERM);
    closeend(&w->to);
    closeend(&w->from);
    int status = 0;
    while (waitpid(w->pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
