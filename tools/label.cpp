// orvan-label: labelled EPD positions scored by a UCI referee engine on worker processes.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <poll.h>
#include <string>
#include <vector>

#include "tools/cli.h"
#include "tools/epd.h"
#include "tools/referee.h"
#include "tools/workers.h"

namespace {

// The engine's tables are cleared before each chunk of consecutive positions, so that a score
// depends on its chunk alone and not on how many workers share the file; within a chunk, the
// positions of one game still share the hash.
constexpr size_t CHUNK_POSITIONS = 256;
constexpr int PROGRESS_MS = 1000;
constexpr size_t ERROR_CHARS = 240;

struct settings {
    const char *data = nullptr;
    const char *out = nullptr;
    const char *engine = nullptr;
    int depth = 8;
    int workers = 0;
    int hash = 16;    // megabytes
    int timeout = 60; // seconds for one answer of the engine
};

// A worker's answer for one position, or why its engine failed (error not empty).
struct label_reply {
    int64_t index;
    int32_t ce;
    char error[ERROR_CHARS];
};

struct run {
    settings set;
    std::vector<epd_record> records;
};

int usage() {
    fprintf(stderr, "usage: orvan-label --data FILE --out FILE --engine PATH [--depth D]\n"
                    "         [--workers N] [--hash MB] [--timeout S]\n");
    return 2;
}

bool parseargs(int argc, char **argv, settings *s) {
    return parseoptions(argc, argv,
                        {{"--data", &s->data}, {"--out", &s->out}, {"--engine", &s->engine}},
                        {{"--depth", &s->depth, 1, 99},
                         {"--workers", &s->workers, 1, 256},
                         {"--hash", &s->hash, 1, 4096},
                         {"--timeout", &s->timeout, 1, 86400}}) &&
           s->data && s->out && s->engine;
}

size_t chunks(const run &r) {
    return (r.records.size() + CHUNK_POSITIONS - 1) / CHUNK_POSITIONS;
}

// Sends the engine's failure at record index (-1 before any) to the parent; returns 1.
int failed(int out, int64_t index, const std::string &why) {
    label_reply rep{index, 0, {}};
    snprintf(rep.error, sizeof rep.error, "%s", why.c_str());
    writeall(out, &rep, sizeof rep);
    return 1;
}

// Scores the records of one chunk and sends each score as it comes.
bool labelchunk(const run &r, size_t chunk, referee *ref, int out, int64_t *at, std::string *why) {
    *at = int64_t(chunk * CHUNK_POSITIONS);
    if (!clearreferee(ref, why)) return false;
    const size_t end = std::min(r.records.size(), (chunk + 1) * CHUNK_POSITIONS);
    for (size_t i = chunk * CHUNK_POSITIONS; i < end; ++i) {
        *at = int64_t(i);
        label_reply rep{int64_t(i), 0, {}};
        if (!referee_eval(ref, r.records[i].fen, r.set.depth, &rep.ce, why)) return false;
        if (!writeall(out, &rep, sizeof rep)) return *why = "", false;
    }
    return true;
}

// A worker drives its own engine through the chunks index, index + workers, ...
int labelworker(int index, int, int out, void *arg) {
    const run &r = *static_cast<const run *>(arg);
    referee ref;
    std::string why;
    if (!startreferee(r.set.engine, r.set.hash, r.set.timeout, &ref, &why)) {
        stopreferee(&ref);
        return failed(out, -1, why);
    }
    for (size_t c = size_t(index); c < chunks(r); c += size_t(r.set.workers)) {
        int64_t at = -1;
        if (!labelchunk(r, c, &ref, out, &at, &why)) {
            stopreferee(&ref);
            return why.empty() ? 1 : failed(out, at, why);
        }
    }
    stopreferee(&ref);
    return 0;
}

// Whether the progress line is on the screen without its line end, which a message then needs.
bool midline = false;

void endprogress() {
    if (midline) fprintf(stderr, "\n");
    midline = false;
}

void progress(size_t done, size_t total, double secs, bool last) {
    const double rate = secs > 0 ? double(done) / secs : 0;
    const int left = rate > 0 ? int(double(total - done) / rate) : 0;
    fprintf(stderr, "\rpositions %zu/%zu  %.0f pos/s  %d:%02d left   %s", done, total, rate,
            left / 60, left % 60, last ? "\n" : "");
    midline = !last;
}

// The engine's failure as one line: why it stopped and at which position.
void reportfailure(const run &r, const label_reply &rep) {
    endprogress();
    fprintf(stderr, "orvan-label: engine %s %s", r.set.engine, rep.error);
    if (rep.index >= 0 && size_t(rep.index) < r.records.size())
        fprintf(stderr, " (position %" PRId64 ": %s)", rep.index + 1,
                r.records[size_t(rep.index)].fen.c_str());
    fprintf(stderr, "\n");
}

// How many records worker k scores.
size_t share(const run &r, size_t k) {
    size_t n = 0;
    for (size_t c = k; c < chunks(r); c += size_t(r.set.workers))
        n += std::min(CHUNK_POSITIONS, r.records.size() - c * CHUNK_POSITIONS);
    return n;
}

// Takes one reply of worker k into ce; false (the failure reported) when the worker failed.
bool takereply(const run &r, worker *w, size_t *left, std::vector<int> *ce) {
    label_reply rep;
    if (!readall(w->from, &rep, sizeof rep)) {
        if (*left == 0) {
            closeoutput(w);
            return true;
        }
        endprogress();
        fprintf(stderr, "orvan-label: a worker stopped before its positions were done\n");
        return false;
    }
    if (rep.error[0] || rep.index < 0 || size_t(rep.index) >= ce->size() || *left == 0) {
        reportfailure(r, rep);
        return false;
    }
    (*ce)[size_t(rep.index)] = rep.ce;
    --*left;
    return true;
}

// Collects every worker's scores into ce; false (the failure reported) when one fails.
bool collect(const run &r, std::vector<worker> &workers, std::vector<int> *ce) {
    std::vector<size_t> left;
    for (size_t k = 0; k < workers.size(); ++k) left.push_back(share(r, k));
    const double start = seconds();
    double shown = start;
    size_t done = 0;
    while (done < r.records.size()) {
        std::vector<pollfd> fds;
        for (const worker &w : workers) fds.push_back({w.from, POLLIN, 0});
        if (poll(fds.data(), fds.size(), PROGRESS_MS) < 0 && errno != EINTR) return false;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const size_t before = left[k];
            if (!takereply(r, &workers[k], &left[k], ce)) return false;
            done += before - left[k];
        }
        if (seconds() - shown >= PROGRESS_MS / 1000.0) {
            shown = seconds();
            progress(done, r.records.size(), shown - start, false);
        }
    }
    progress(done, r.records.size(), seconds() - start, true);
    return true;
}

bool writeout(const run &r, const std::vector<int> &ce) {
    FILE *f = fopen(r.set.out, "w");
    if (!f) return false;
    for (size_t i = 0; i < r.records.size(); ++i)
        writeepd(f, r.records[i].fen.c_str(), r.records[i].result, ce[i]);
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv) {
    run r;
    settings &s = r.set;
    if (!parseargs(argc, argv, &s)) return usage();
    if (!readepdfile(s.data, &r.records)) return 1;
    s.workers = int(std::clamp<size_t>(size_t(workercount(s.workers)), 1, chunks(r)));

    std::vector<worker> workers;
    for (int w = 0; w < s.workers; ++w) workers.push_back(startworker(w, labelworker, &r));
    std::vector<int> ce(r.records.size());
    const bool ok = collect(r, workers, &ce);
    for (worker &w : workers) stopworker(&w, !ok);
    if (!ok) return 1;
    if (!writeout(r, ce)) {
        fprintf(stderr, "cannot write %s\n", s.out);
        return 1;
    }
    return 0;
}
