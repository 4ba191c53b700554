// Placeholder definitions until perft lands.
#include "testmode/testmode.h"

void perft(int) {}
uint64_t perftleaves(int) { return 0; }
