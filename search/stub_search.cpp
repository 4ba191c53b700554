// Placeholder definitions until the search lands.
#include "search/search.h"

// Takes the place of think.cpp and tt.cpp, which define transposition_table, tt_buckets, max_depth
// and last_depth too; its functions do nothing or return a constant.
tt_bucket *transposition_table;
uint32_t tt_buckets;
void ttclear() {}
// -1 is also what the working lookup answers on a miss.
int ttlookup(uint32_t) { return -1; }
void ttstore(uint32_t, int, int, int, move) {}
void ttage() {}
move last_pv[MAX_PLY];
move pv[MAX_PLY][MAX_PLY];
int pv_length[MAX_PLY];
uint32_t nodes;
int time_budget;
int time_mode;
int stop_search;
int pondering;
uint32_t clock_ms() { return 0; }
int inputready() { return 0; }
int max_depth;
int last_depth;
move think(int, int) { return 0; }
int searchroot(int, int, int) { return 0; }
int search(int, int, int) { return 0; }
int quiesce(int, int, int) { return 0; }
