// Checked numeric arguments and the monotonic clock of the tools.
#include "tools/cli.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

bool number(const char *text, long lo, long hi, long *v) {
    char *end;
    errno = 0;
    const long n = strtol(text, &end, 10);
    if (errno || end == text || *end || n < lo || n > hi) return false;
    *v = n;
    return true;
}

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
