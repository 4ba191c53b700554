// Program entry: "orvan bench" runs the node signature; otherwise start-up and the console menu.
#include <cstring>

#include "shell/shell.h"
#include "testmode/bench.h"

int main(int argc, char **argv) {
    if (argc > 1 && !strcmp(argv[1], "bench")) return benchmain(argc - 2, argv + 2);
    return orvanmain();
}
