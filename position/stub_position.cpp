// Placeholder definitions until the rules land.
#include "position/position.h"

// Defines the position's globals and functions with empty bodies or constant results, so callers
// link and run without any rules behind them. The globals start zeroed and nothing here changes
// them. It defines the same names as the real position state, so a program can link only one of
// the two.
cell board[256];
plist_entry piece_list[2][16];
int32_t side, xside;
uint8_t ep, castle, castled;
uint8_t first_pawn[2];
uint64_t hash_key;
uint64_t occupied[2], pawns[2];
int32_t material[2];
int8_t piece_count[2][8];
int8_t phase[2];
int32_t ply, hply, fifty;
int32_t piece_value[8];
void setpiecevalues(int, int, int, int, int) {}
void computephase() {}
uint64_t zobrist[2][8][64], zobrist_ep[64], zobrist_castle[16], zobrist_side;
void initkeys() {}
uint64_t makekey() { return 0; }
void copykeys() {}
uint64_t fullkey() { return 0; }
uint8_t bit_count[256];
uint64_t square_bit[256], between[256][256], ray[256][8], adjacent_files[256],
    support_mask[2][256], passed_mask[2][256], file_mask[256], rank_mask[256],
    strong_square_mask[2][256];
void inittables() {}
int in_check[2][MAX_PLY + 1];
int x_attacks[MAX_PLY + 1];
int attacked(int, int) { return 0; }
void checkcondition() {}
move_entry move_stack[MOVE_STACK_SIZE];
int first_move[MAX_PLY + 2];
// Leaves first_move all zero, so pickmove sees an empty range and returns 0.
void genmoves() {}
void gencaptures() {}
void genpiececaptures(int) {}
void pushcapture(int, int, int) {}
void pushpromotions(int, int) {}
void pushpromocaptures(int, int) {}
void pushqueencapture(int, int) {}
hist_rec game_history[HIST_SIZE];
// The quiescence search takes 0 as an illegal move and skips it without calling unmakemove.
int makemove(move) { return 0; }
void unmakemove() {}
int validmove(move) { return 0; }
int setboard(const char *) { return 0; }
void printboard() {}
void printbitboards() {}
// Reports success without looking at the board.
int positionconsistent() { return 1; }
