// orvan-merge: labelled EPD shards joined into one file, each position once, in a seeded shuffle.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/cli.h"
#include "tools/epd.h"

namespace {

int usage() {
    fprintf(stderr, "usage: orvan-merge --out FILE [--seed S] SHARD...\n");
    return 2;
}

// A position's identity: the FEN's placement, side, castling and en-passant fields, without the
// move counters, so that the same position from two games counts once.
std::string positionkey(const std::string &fen) {
    size_t end = 0;
    for (int field = 0; field < 4 && end != std::string::npos; ++field)
        end = fen.find(' ', end + (field > 0));
    return fen.substr(0, end);
}

} // namespace

int main(int argc, char **argv) {
    const char *out = nullptr;
    long seed = 1;
    std::vector<const char *> shards;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!strcmp(argv[i], "--seed") && i + 1 < argc) {
            if (!number(argv[++i], 0, 1L << 62, &seed)) return usage();
        } else if (argv[i][0] == '-')
            return usage();
        else
            shards.push_back(argv[i]);
    }
    if (!out || shards.empty()) return usage();

    std::vector<epd_record> records;
    std::unordered_set<std::string> seen;
    size_t duplicates = 0;
    for (const char *shard : shards) {
        const bool read = eachepdfile(shard, false, [&](const epd_record &r) {
            if (seen.insert(positionkey(r.fen)).second)
                records.push_back(r);
            else
                ++duplicates;
        });
        if (!read) return 1;
    }
    std::mt19937_64 rng{uint64_t(seed)};
    // Fisher-Yates written out: std::shuffle's order may differ between standard libraries.
    for (size_t i = records.size(); i > 1; --i) std::swap(records[i - 1], records[rng() % i]);

    FILE *f = fopen(out, "w");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    for (const epd_record &r : records) writeepd(f, r.fen.c_str(), r.result, r.ce);
    if (fclose(f) != 0) {
        fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    fprintf(stderr, "%zu positions written to %s, %zu duplicates left out\n", records.size(), out,
            duplicates);
    return 0;
}
