// orvan-perft: leaf counts of the legal move tree below any FEN record, optionally per root move
// and optionally with the last ply counted in bulk.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "position/current.h"
#include "position/position.h"
#include "shell/shell.h"
#include "testmode/testmode.h"

static int usage() {
    fprintf(stderr, "usage: orvan-perft [--divide] [--bulk] FEN DEPTH   (DEPTH 1..%d)\n", MAX_PLY);
    return 2;
}

int main(int argc, char **argv) {
    bool divide = false, bulk = false;
    int arg = 1;
    for (; arg < argc; ++arg) {
        if (strcmp(argv[arg], "--divide") == 0 && !divide)
            divide = true;
        else if (strcmp(argv[arg], "--bulk") == 0 && !bulk)
            bulk = true;
        else
            break;
    }
    if (argc - arg != 2) return usage();
    const char *fen = argv[arg], *depth_text = argv[arg + 1];
    char *end = nullptr;
    errno = 0;
    const long depth = strtol(depth_text, &end, 10);
    if (errno || end == depth_text || *end || depth < 1 || depth > MAX_PLY) return usage();
    // Bulk counting counts the last ply's legal moves without playing them.
    uint64_t (*const count)(Position &, int) = bulk ? perftbulk : perftleaves;

    perftsetup();
    if (!setboard(pos, fen)) return usage();
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
    const uint64_t total = divide ? perftdivide(int(depth), bulk) : count(pos, int(depth));
    printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
}
