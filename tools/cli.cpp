// Checked arguments, the worker count and the monotonic clock of the tools.
#include "tools/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

// Checks command-line integers and options, picks a worker count and reads the clock for the
// tools; parseoptions passes its numeric values through number, so both refuse the same malformed
// text.
bool number(const char *text, long lo, long hi, long *v) {
    char *end;
    errno = 0;
    const long n = strtol(text, &end, 10);
    // strtol reports overflow only through errno, which is why errno is cleared first; end == text
    // catches text without digits, and *end catches a tail as in "12x".
    if (errno || end == text || *end || n < lo || n > hi) return false;
    *v = n;
    return true;
}

double seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// When a later pair fails, the values of the earlier pairs have already been stored.
bool parseoptions(int argc, char **argv, std::initializer_list<text_option> texts,
                  std::initializer_list<number_option> numbers) {
    if (argc % 2 == 0) return false; // every option has its value
    for (int i = 1; i < argc; i += 2) {
        bool known = false;
        for (const text_option &t : texts)
            if (!strcmp(argv[i], t.name)) *t.value = argv[i + 1], known = true;
        for (const number_option &n : numbers) {
            long v;
            if (strcmp(argv[i], n.name) != 0) continue;
            if (!number(argv[i + 1], n.lo, n.hi, &v)) return false;
            *n.value = int(v);
            known = true;
        }
        if (!known) return false;
    }
    return true;
}

int workercount(int asked) {
    const int n = asked ? asked : int(sysconf(_SC_NPROCESSORS_ONLN));
    return n < 1 ? 1 : n;
}
