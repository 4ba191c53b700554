// The configuration variables read from option.ini, one per key, and the ini reader.
#pragma once

#include <cstdint>
#include <cstdio>

// Every variable starts at 0; start-up is the only writer. Switches are 8 bits wide.
namespace cfg {
// General
extern uint8_t verbose;
extern uint8_t use_transposition;
extern uint8_t show_only_pv;
extern uint8_t thinking_on_opponent_time;
extern int32_t transposition_tables_size;
extern uint8_t use_evaluation_cache;
extern int32_t evaluation_cache_size;
extern int32_t pawn_cache_size;
extern int32_t move_overhead;
// Search
extern int32_t aspiration_window;
extern int32_t pessimistic_depth;
extern uint8_t do_futility_pruning;
extern int32_t futility_margin;
extern int32_t ext_futility_margin;
extern uint8_t do_beta_pruning;
extern uint8_t time_manager;
extern int32_t time_start_percent;
// Search, selective: every one of these at 0 leaves the search above exactly as it was.
extern uint8_t mate_distance_in_table;
extern uint8_t null_move;
extern int32_t null_move_reduction, null_move_depth_divisor, null_move_verify_depth;
extern int32_t null_move_min_pieces;
extern uint8_t late_move_reduction;
extern int32_t lmr_base, lmr_divisor;
extern uint8_t see_ordering, quiesce_see_pruning;
extern int32_t reverse_futility_margin, late_move_pruning;
extern uint8_t internal_iterative_reduction;
extern int32_t aspiration_widening;
extern int32_t futility_move_margin, razoring_margin;
extern uint8_t history_malus, lmr_pv_less, quiesce_evasions, history_gravity, pvs_after_first;
extern uint8_t continuation_history, improving, tt_one_slot, quiesce_table;
extern int32_t lmr_history, null_move_eval_divisor, history_pruning, singular_extension,
    see_pruning;
// Evaluation
extern int32_t pawn, knight, bishop, rook, queen;
extern int32_t opening_phase, ending_phase;
extern int32_t castling, castle_impossible;
extern int32_t doubled_pawn, isolated_pawn, backward_pawn, passed_pawn, weakness_degree;
extern int32_t double_bishop, blocked_passed_pawn, tandem, outpost;
extern int32_t knight_bad_mobility, bishop_bad_mobility;
extern int32_t superprotection, bad_knight, bad_bishop, pawn_in_center;
extern int32_t piece_on_strong_square, piece_on_open_file, piece_on_half_open_file;
extern int32_t hanging_pawns, pawn_majority, weak_square_of_one_color, queen_vs_bad_king;
extern int32_t center_control;
// Evaluation, added: every one at 0 leaves its term out.
extern int32_t mobility_knight, mobility_bishop, mobility_rook, mobility_queen, king_attack;
extern int32_t passed_pawn_advance, passed_pawn_free, passed_pawn_king, tempo;
extern int32_t threat_by_pawn, threat_hanging, threat_by_minor, king_shield, king_open_file;
extern int32_t piece_square_tables, development_phase, mobility_tables, king_attack_tables,
    threat_tables, passer_tables, pawn_tables, shelter_tables, check_tables;
} // namespace cfg

// One option.ini key: its section, its name and the variable it sets, 8 bits (a switch) or
// 32 bits wide. The reader and resetoptions are driven by this table.
struct option_key {
    const char *section;
    const char *key;
    void *var;
    int width;
};
constexpr int OPTION_KEY_COUNT = 103;
extern const option_key option_keys[OPTION_KEY_COUNT];

// Rewinds f and looks for the header [section] (case-insensitive); 1 when found.
int findsection(FILE *f, const char *section);
// Reads on to the next key line of the current section: 1 with key (lower case) and value;
// 0 at the next header (key = its name in lower case, value null) or at the end of the file.
int nextoption(FILE *f, char **key, char **value);
// Removes trailing white space in place; returns text (null stays null).
char *rtrim(char *text);
// Sets every configuration variable back to 0.
void resetoptions();
// Reads the General, Search and Evaluation sections of f into the variables; returns 1 when
// the Evaluation section was found.
int readoptions(FILE *f);
