// Placeholder definitions until start-up and the option reader land.
#include <cstdio>

#include "shell/config.h"
#include "shell/shell.h"

namespace cfg {
uint8_t verbose, use_transposition, show_only_pv, thinking_on_opponent_time, use_evaluation_cache;
int32_t transposition_tables_size, evaluation_cache_size;
int32_t aspiration_window, pessimistic_depth, futility_margin, ext_futility_margin;
uint8_t do_futility_pruning, do_beta_pruning;
int32_t pawn, knight, bishop, rook, queen, opening_phase, ending_phase, castling,
    castle_impossible, doubled_pawn, isolated_pawn, backward_pawn, passed_pawn, weakness_degree,
    double_bishop, blocked_passed_pawn, tandem, outpost, knight_bad_mobility, bishop_bad_mobility,
    superprotection, bad_knight, bad_bishop, pawn_in_center, piece_on_strong_square,
    piece_on_open_file, piece_on_half_open_file, hanging_pawns, pawn_majority,
    weak_square_of_one_color, queen_vs_bad_king, center_control;
} // namespace cfg

int findsection(FILE *, const char *) { return 0; }
int nextoption(FILE *, char **, char **) { return 0; }
char *rtrim(char *text) { return text; }
void resetoptions() {}
int readoptions(FILE *) { return 0; }
int orvanmain() { return 0; }
uint32_t cachesizepowerof2(uint32_t n, int *changed) {
    *changed = 0;
    return n;
}
