// Static evaluation: parameters and thresholds, attack maps, pawns, king danger, piece terms,
// the driver and its cache.
#pragma once

#include <cstdint>

constexpr int DARK = 0, LIGHT = 1;

// bishop + tandem - knight, set once after the Evaluation section is read.
extern int32_t queen_knight_tandem;
// Per-square thresholds, indexed by sq64; base move counts until scalemobility() runs.
extern int32_t knight_mobility[64];
extern int32_t bishop_mobility[64];
// Scales both mobility tables by knight_bad_mobility and bishop_bad_mobility; runs once.
void scalemobility();

// ---- attack maps --------------------------------------------------------------------------------
// Bit k of attacks[c][sq64] is set when slot k of c's list attacks the square.
extern uint16_t attacks[2][64];
extern int32_t double_bishop[2];     // 1 light-square bishop(s), 2 dark, 3 both
extern int32_t pawns_on_color[2][2]; // [pawn colour][DARK or LIGHT]
extern const int32_t square_color[64];
void genattacks();

// ---- pawns, king, pieces ----------------------------------------------------------------------------
struct hanging_rec {
    int32_t value; // -1 when eval answered from its cache
    uint8_t square;
};
extern hanging_rec hanging[2];
extern int32_t rear_pawn_row[2][8];
extern int32_t far_wing_pawns[2];

int evalpawns(int color);
int kingdanger(int square, int color);
int evalknight(int square, int color);
int evalbishop(int square, int color);
int evalrook(int square, int color);
int evalqueen(int square, int color, int own_danger, int enemy_danger);

// ---- driver and cache ----------------------------------------------------------------------------------
// Score of the position for side minus that for xside; use_cache lets it probe and fill the
// evaluation cache (when the cache is switched on).
int eval(int use_cache);

struct eval_cache_entry {
    uint32_t check; // upper 32 bits of hash_key
    int32_t score;
};
// Allocated at start-up when use_evaluation_cache is on; null otherwise.
extern eval_cache_entry *eval_cache;
extern uint32_t eval_cache_mask;
// Clears every entry to {0, 0} when the cache is on.
void evalcacheclear();
