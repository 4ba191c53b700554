// Program entry: the command-line words (bench, perft, --help, --version); without one,
// start-up and the console menu.
#include <cstdio>
#include <cstring>

#include "shell/shell.h"
#include "testmode/bench.h"
#include "testmode/testmode.h"

static const char USAGE[] =
    "Usage: orvan [COMMAND]\n"
    "A chess engine for xboard/WinBoard (protocol 2) and UCI GUIs, with a console menu.\n"
    "Without a command it starts and waits for \"xboard\", \"uci\" or \"test\" on standard input.\n"
    "\n"
    "Commands:\n"
    "  bench [DEPTH [THREADS [OPTIONFILE]]]  searches 50 positions to DEPTH (12) and prints\n"
    "                                        \"N nodes N nps\"\n"
    "  perft DEPTH [FEN]                     counts the legal move tree of FEN (the starting\n"
    "                                        position) per root move and in all\n"
    "  --help                                this text\n"
    "  --version                             the engine's name and version\n"
    "\n"
    "It reads option.ini from the working directory, else from beside the executable, else\n"
    "uses its built-in options; zobrist.dat from the working directory, else built-in keys.\n";

int main(int argc, char **argv) {
    if (argc == 1) return orvanmain();
    const char *word = argv[1];
    if (!strcmp(word, "bench")) return benchmain(argc - 2, argv + 2);
    if (!strcmp(word, "perft")) return perftmain(argc - 2, argv + 2);
    if (!strcmp(word, "--help") || !strcmp(word, "-h")) {
        fputs(USAGE, stdout);
        return 0;
    }
    if (!strcmp(word, "--version")) {
        printf("Orvan %s\n", ORVAN_VERSION);
        return 0;
    }
    fprintf(stderr, "orvan: unknown command %s\n%s", word, USAGE);
    return 2;
}
