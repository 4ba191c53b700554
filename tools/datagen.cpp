// orvan-datagen: self-play games at a fixed depth or node budget on worker processes, written as
// EPD labelled with each game's result and each position's search score.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "position/position.h"
#include "tools/cli.h"
#include "tools/engine.h"
#include "tools/epd.h"
#include "tools/selfplay.h"
#include "tools/workers.h"

namespace {

struct settings {
    const char *openings = "../shared/data/openings.epd";
    const char *options = "option.ini";
    const char *out = nullptr;
    long positions = 1000000; // at least this many, in whole games ...
    long games = 0;           // ... or exactly this many games when given
    unsigned long long seed = 1;
    int workers = 0;
    int hash = 2; // transposition table megabytes
    game_settings game;
};

// What a worker reports after each game it has written to its part file.
struct game_report {
    int64_t game;
    int64_t positions;
};

struct run {
    settings set;
    std::vector<std::string> openings;
};

int usage() {
    fprintf(
        stderr,
        "usage: orvan-datagen --out FILE [--positions N | --games N] [--depth D] [--nodes N]\n"
        "         [--seed S] [--workers N] [--hash MB] [--openings FILE] [--options FILE] [--random-plies N]\n"
        "         [--skip-plies N] [--win-score CP] [--win-plies N] [--max-plies N]\n");
    return 2;
}

bool parseargs(int argc, char **argv, settings *s) {
    bool depth_given = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        ++i;
        long n = 0;
        auto num = [&](long lo, long hi) { return number(v, lo, hi, &n); };
        if (!strcmp(a, "--out"))
            s->out = v;
        else if (!strcmp(a, "--openings"))
            s->openings = v;
        else if (!strcmp(a, "--options"))
            s->options = v;
        else if (!strcmp(a, "--positions") && num(1, 1L << 40))
            s->positions = n;
        else if (!strcmp(a, "--games") && num(1, 1L << 40))
            s->games = n;
        else if (!strcmp(a, "--seed") && num(0, 1L << 62))
            s->seed = (unsigned long long)n;
        else if (!strcmp(a, "--workers") && num(1, 256))
            s->workers = int(n);
        else if (!strcmp(a, "--hash") && num(1, 4294))
            s->hash = int(n);
        else if (!strcmp(a, "--depth") && num(1, MAX_PLY - 1))
            s->game.depth = int(n), depth_given = true;
        else if (!strcmp(a, "--nodes") && num(1, 1L << 40))
            s->game.nodes = uint64_t(n);
        else if (!strcmp(a, "--random-plies") && num(0, 100))
            s->game.random_plies = int(n);
        else if (!strcmp(a, "--skip-plies") && num(0, 1000))
            s->game.skip_plies = int(n);
        else if (!strcmp(a, "--win-score") && num(1, 100000))
            s->game.win_score = int(n);
        else if (!strcmp(a, "--win-plies") && num(1, 1000))
            s->game.win_plies = int(n);
        else if (!strcmp(a, "--max-plies") && num(1, MAX_GAME_PLY))
            s->game.max_plies = int(n);
        else
            return false;
    }
    // A node budget alone searches as deep as the budget reaches.
    if (s->game.nodes && !depth_given) s->game.depth = MAX_PLY - 1;
    return s->out != nullptr;
}

// The opening records, one a line; blank lines and lines starting with # are skipped.
bool readopenings(const char *path, std::vector<std::string> *out) {
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "cannot open openings file %s\n", path);
        return false;
    }
    char *line = nullptr;
    size_t cap = 0;
    ssize_t len;
    while ((len = getline(&line, &cap, f)) >= 0) {
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        if (len > 0 && line[0] != '#') out->push_back(line);
    }
    free(line);
    fclose(f);
    if (out->empty()) fprintf(stderr, "no openings in %s\n", path);
    return !out->empty();
}

// A game's own seed: the run's seed and the game's number mixed (splitmix64), so that a game
// does not depend on which worker plays it.
uint64_t gameseed(uint64_t seed, uint64_t game) {
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + game + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string partname(const settings &s, int index) {
    return std::string(s.out) + ".part" + std::to_string(index);
}

// A worker plays the games index, index + workers, ... into its part file, each game as a
// line "#game count" and its records, and reports each game once it is on disk.
int playworker(int index, int, int out, void *arg) {
    const run &r = *static_cast<const run *>(arg);
    FILE *part = fopen(partname(r.set, index).c_str(), "w");
    if (!part) return 1;
    std::vector<scored_position> fens;
    for (int64_t g = index; r.set.games == 0 || g < r.set.games; g += r.set.workers) {
        fens.clear();
        const std::string &opening = r.openings[size_t(g) % r.openings.size()];
        double result =
            playgame(opening.c_str(), gameseed(r.set.seed, uint64_t(g)), r.set.game, &fens);
        if (result < 0) fens.clear();
        fprintf(part, "#%" PRId64 " %zu\n", g, fens.size());
        for (const scored_position &p : fens) writeepd(part, p.fen.c_str(), result, p.score);
        if (fflush(part) != 0) return 1;
        const game_report rep{g, int64_t(fens.size())};
        if (!writeall(out, &rep, sizeof rep)) return 0;
    }
    fclose(part);
    return 0;
}

void progress(int64_t games, int64_t positions, double secs, const settings &s, bool last) {
    const double rate = secs > 0 ? double(positions) / secs : 0;
    double left = 0;
    if (s.games)
        left = games > 0 ? secs * double(s.games - games) / double(games) : 0;
    else if (rate > 0)
        left = double(s.positions - positions) / rate;
    const int secs_left = left > 0 ? int(left) : 0;
    fprintf(stderr, "\rgames %" PRId64 "  positions %" PRId64 "  %.0f pos/s  %d:%02d left   %s",
            games, positions, rate, secs_left / 60, secs_left % 60, last ? "\n" : "");
}

// The parts merged in game order: game g is the next block of part g % workers.
bool merge(const settings &s, int64_t games) {
    FILE *out = fopen(s.out, "w");
    if (!out) {
        fprintf(stderr, "cannot write %s\n", s.out);
        return false;
    }
    std::vector<FILE *> parts;
    for (int w = 0; w < s.workers; ++w) parts.push_back(fopen(partname(s, w).c_str(), "r"));
    char *line = nullptr;
    size_t cap = 0;
    bool ok = true;
    for (int64_t g = 0; g < games && ok; ++g) {
        FILE *p = parts[size_t(g % s.workers)];
        int64_t number = -1;
        size_t count = 0;
        ok = p && fscanf(p, "#%" SCNd64 " %zu\n", &number, &count) == 2 && number == g;
        for (size_t k = 0; ok && k < count; ++k) {
            ok = getline(&line, &cap, p) > 0;
            if (ok) fputs(line, out);
        }
    }
    free(line);
    for (int w = 0; w < s.workers; ++w) {
        if (parts[size_t(w)]) fclose(parts[size_t(w)]);
        unlink(partname(s, w).c_str());
    }
    if (fclose(out) != 0) ok = false;
    if (!ok) fprintf(stderr, "the worker files could not be merged into %s\n", s.out);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    run r;
    if (!parseargs(argc, argv, &r.set)) return usage();
    settings &s = r.set;
    s.workers = workercount(s.workers);
    if (s.games && s.games < s.workers) s.workers = int(s.games);
    if (!readopenings(s.openings, &r.openings) || !toolengine(s.options, s.hash)) return 1;

    std::vector<worker> workers;
    for (int w = 0; w < s.workers; ++w) workers.push_back(startworker(w, playworker, &r));

    // Games are counted once every game before them is in: the file holds games 0 .. done-1.
    std::vector<int64_t> counts;
    int64_t done = 0, positions = 0;
    const double start = seconds();
    double shown = 0;
    int open = s.workers;
    auto finished = [&] { return s.games ? done >= s.games : positions >= s.positions; };
    while (!finished() && open > 0) {
        std::vector<pollfd> fds;
        for (const worker &w : workers) fds.push_back({w.from, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
            game_report rep;
            if (!readall(workers[k].from, &rep, sizeof rep)) {
                closeoutput(&workers[k]);
                --open;
                continue;
            }
            if (size_t(rep.game) >= counts.size()) counts.resize(size_t(rep.game) + 1, -1);
            counts[size_t(rep.game)] = rep.positions;
        }
        while (size_t(done) < counts.size() && counts[size_t(done)] >= 0 && !finished())
            positions += counts[size_t(done++)];
        if (seconds() - shown >= 1) {
            shown = seconds();
            progress(done, positions, shown - start, s, false);
        }
    }
    bool failed = !finished();
    for (worker &w : workers) {
        if (stopworker(&w, true) != 0 && !finished()) failed = true;
    }
    progress(done, positions, seconds() - start, s, true);
    if (failed) {
        fprintf(stderr, "a worker stopped before the run was complete\n");
        for (int w = 0; w < s.workers; ++w) unlink(partname(s, w).c_str());
        return 1;
    }
    return merge(s, done) ? 0 : 1;
}
