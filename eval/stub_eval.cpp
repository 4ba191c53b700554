// Placeholder definitions until the evaluation lands.
#include "eval/eval.h"

int32_t queen_knight_tandem;
int32_t knight_mobility[64];
int32_t bishop_mobility[64];
void scalemobility() {}
uint16_t attacks[2][64];
int32_t double_bishop[2];
int32_t pawns_on_color[2][2];
const int32_t square_color[64] = {};
void genattacks() {}
hanging_rec hanging[2];
int32_t rear_pawn_row[2][8];
int32_t far_wing_pawns[2];
int evalpawns(int) { return 0; }
int kingdanger(int, int) { return 0; }
int evalknight(int, int) { return 0; }
int evalbishop(int, int) { return 0; }
int evalrook(int, int) { return 0; }
int evalqueen(int, int, int, int) { return 0; }
int eval(int) { return 0; }
eval_cache_entry *eval_cache;
uint32_t eval_cache_mask;
void evalcacheclear() {}
