// Static evaluation: parameters and thresholds, pawns, king danger, piece terms, the driver and
// its cache; with the attack maps, the term switches and the blend that it includes.
//
// Every term is a function of the one position (position/position.h), the Evaluation
// parameters (cfg::, core/options.h) and phase[]; scores are in the units of the piece values.
#pragma once

#include <cstdint>

#include "core/options.h"
#include "eval/attacks.h"
#include "eval/checktables.h"
#include "eval/packed.h"
#include "eval/scratch.h"
#include "eval/switches.h"
#include "position/position.h"

// ---- parameters and thresholds ------------------------------------------------------------------
// bishop + tandem - knight, set once after the Evaluation section is read.
extern int32_t queen_knight_tandem;
// Bad-piece thresholds per square (by sq64): a knight or bishop with at most this many safe
// squares is bad. Written by scalemobility() from the empty-board move counts.
extern int32_t knight_mobility[64];
extern int32_t bishop_mobility[64];
// Scales the move counts by knight_bad_mobility and bishop_bad_mobility (percent, rounded up).
// Always starts from the unscaled counts, so calling it again gives the same tables.
void scalemobility();
// piece_value and queen_knight_tandem from the Evaluation variables.
void deriveevaluation();

// ---- pawns, king, pieces ------------------------------------------------------------------------

// Pawn-structure score of colour c; sets rear_pawn_row[c] (when c has pawns), adds to
// far_wing_pawns[c] and raises hanging. Needs genattacks() first.
int evalpawns(eval_scratch &scratch, const Position &pos, int color);
// evalpawns(WHITE) and evalpawns(BLACK) in that order, the structure looked up once; sets
// king_shelter too.
void evalbothpawns(eval_scratch &scratch, const Position &pos, int &white, int &black);
// Colour c's bonus for its passed pawns (the set given): the square of each one's advance
// weighted to passed_pawn_advance on the seventh rank, passed_pawn_free on the same scale when
// its path is empty and its stop square not attacked, and in the ending passed_pawn_king per
// square that the own king stands nearer the stop square than the enemy's, times the advance
// over six. Needs genattacks() first.
int passers(const eval_scratch &scratch, const Position &pos, int color, uint64_t passed);
// Passer tables: each passed pawn valued by its ranks up from the first with the state of its
// path, and by that advance with each king's distance to its stop square, in the middlegame and
// the ending, by the values orvan-psqt fits (passer_values in eval/psqtvalues.h). Paths: the
// stop square taken, attacked by the enemy, safe with a man further ahead, or free.
constexpr int PASSER_VALUES = 128;
constexpr int PASSER_ADVANCES = 6, PASSER_PATHS = 4, PASSER_DISTANCES = 7;
constexpr int PATH_TAKEN = 0, PATH_ATTACKED = 1, PATH_HELD = 2, PATH_FREE = 3;
constexpr int PASSER_OWN_KING = PASSER_ADVANCES * PASSER_PATHS;
constexpr int PASSER_ENEMY_KING = PASSER_OWN_KING + PASSER_ADVANCES * PASSER_DISTANCES;
static_assert(PASSER_ENEMY_KING + PASSER_ADVANCES * PASSER_DISTANCES <= PASSER_VALUES);
// advance is 1 (on the second rank) to 6 (on the seventh).
constexpr int passerpathindex(int advance, int path) {
    return (advance - 1) * PASSER_PATHS + path;
}
// from is PASSER_OWN_KING or PASSER_ENEMY_KING; distances from the last one up share a value.
constexpr int passerkingindex(int from, int advance, int distance) {
    return from + (advance - 1) * PASSER_DISTANCES +
           (distance < PASSER_DISTANCES - 1 ? distance : PASSER_DISTANCES - 1);
}
// White's passer-table total less Black's, blended by material_phase and times passer_tables
// percent. Needs genattacks() and evalbothpawns() first.
int passertables(const eval_scratch &scratch, const Position &pos, int material_phase);
// A passed pawn's three terms, at most eight passed pawns a colour.
constexpr int PASSER_MAX_TERMS = 3 * 8;
// Lists in out the passer indices of colour c's passed pawns and returns how many: for a tool
// that reads them after an evaluation and genreach().
int passerindices(const eval_scratch &scratch, const Position &pos, int c, uint8_t *out);

constexpr int8_t NO_SHELTER_FILE = -128;
// The entry of pos's pawns and castled wings: the pawn key mixed with the wings' key.
inline uint32_t pawncacheindex(const eval_scratch &scratch, const Position &pos) {
    return uint32_t(pos.pawn_key ^ zobrist_castle[pos.castled]) & scratch.pawn_cache_mask;
}
// The pawn shelter of colour c's king on file: that file and the ones beside it, valued by
// the rear pawn rows of both colours given (as rear_pawn_row).
int kingshelter(int color, int file, const int8_t rear_row[2][8]);
// Danger penalty (>= 0) of colour c's king on square; needs both evalpawns() calls first.
int kingdanger(const eval_scratch &scratch, const Position &pos, int square, int color);
// Both kings' kingdanger() on their squares; needs evalbothpawns() first.
void kingdangers(const eval_scratch &scratch, const Position &pos, int &white, int &black);
// Positional terms of one piece of colour c on square; each may raise hanging[c]. These and
// evalpieces() need genattacks() of the same position first.
int evalknight(eval_scratch &scratch, const Position &pos, int square, int color);
int evalbishop(eval_scratch &scratch, const Position &pos, int square, int color);
int evalrook(eval_scratch &scratch, const Position &pos, int square, int color);
// own_danger and enemy_danger are the two kingdanger() results of the same evaluation.
int evalqueen(eval_scratch &scratch, const Position &pos, int square, int color, int own_danger,
              int enemy_danger);
// Sum of the terms of colour c's knights, bishops, rooks and queens (slots 1 to 15), with
// hanging[c] raised as a walk over the slots in order would raise it.
int evalpieces(eval_scratch &scratch, const Position &pos, int color, int own_danger,
               int enemy_danger);
// evalpieces() of White and then of Black, from the two kingdanger() results.
void evalbothpieces(eval_scratch &scratch, const Position &pos, int white_danger, int black_danger,
                    int &white, int &black);

// ---- driver and cache ---------------------------------------------------------------------------
// Whole-position terms of eval, in its order; they read the position and the attack maps.
// Rook and bishop against rook and knight, queen and knight against queen and bishop: adds
// the partner bonus to score[] of the favoured colour.
void minorpartners(const Position &pos, int32_t score[2]);
// Bishop pair and pawns massed on one square colour, by the two bishop constellations.
void bishopsandcolours(const eval_scratch &scratch, const Position &pos, int32_t score[2]);
// Penalty (>= 0) of colour c for an uncastled king, an empty queen square and undeveloped minors.
int development(const Position &pos, int color);
// Weighted count of colour c's attacks on the sixteen central squares.
int centrecontrol(const eval_scratch &scratch, int color);
// centrecontrol() of White and of Black.
void centrecontrols(const eval_scratch &scratch, int &white, int &black);
// Each colour's weighted count of the squares its knights, bishops, rooks and queens reach
// that hold no piece of its own and that no enemy pawn attacks. Needs genattacks() first.
void mobilities(const eval_scratch &scratch, int &white, int &black);
// White's mobility-table total less Black's, blended by material_phase and times
// mobility_tables percent. Needs genattacks() first.
int mobilitytables(const eval_scratch &scratch, int material_phase);
// King-attack tables: each colour's attack units on the enemy king's zone (as kingattacks()
// counts them), valued with and without its queen on the board, in the middlegame and the
// ending, by the values orvan-psqt fits (king_attack_values in eval/psqtvalues.h).
constexpr int KING_ATTACK_VALUES = 64;
// Units from 31 up share one value; the second half of the table is for a side with a queen.
constexpr int KING_ATTACK_UNIT_CAP = 31;
constexpr int kingattackindex(int units, bool queen) {
    return (queen ? KING_ATTACK_VALUES / 2 : 0) +
           (units < KING_ATTACK_UNIT_CAP ? units : KING_ATTACK_UNIT_CAP);
}
// White's king-attack-table value less Black's, blended by material_phase and times
// king_attack_tables percent. Needs genattacks() first.
int kingattacktables(const eval_scratch &scratch, const Position &pos, int material_phase);
// Colour c's king-attack index in the position genattacks() last saw with reach counting on.
int kingattackindexof(const eval_scratch &scratch, const Position &pos, int c);
// Each colour's bonus for its pieces' attacks on the enemy king's zone: king_attack at 10
// units, growing with their square, once two pieces take part and the attacker has a queen.
// Needs genattacks() first.
void kingattacks(const eval_scratch &scratch, const Position &pos, int &white, int &black);
// Each colour's penalty for its king's exposure while the enemy has a queen: king_shield per
// square in front of the king without an own pawn, king_open_file per file at or beside it
// without an own pawn and again per such file without any pawn.
void kingexposures(const Position &pos, int &white, int &black);
// Each colour's penalty for its pieces under threat: attacked by an enemy pawn, attacked and
// undefended, and rooks and queens attacked by an enemy minor piece. Needs genattacks() first.
void threats(const eval_scratch &scratch, const Position &pos, int &white, int &black);
// Threat tables: each pawn, knight, bishop, rook and queen the enemy attacks, valued by its
// type, the least valuable type that attacks it, whether its own side defends it and whether
// its side is to move, in the middlegame and the ending, by the values orvan-psqt fits
// (threat_values in eval/psqtvalues.h). Attackers are pawns, knights or bishops, rooks, queens
// and the king; the second half of the table is for the side to move.
constexpr int THREAT_VICTIMS = 5, THREAT_ATTACKERS = 5, THREAT_VALUES = 128;
// The victims and the attackers in index order.
constexpr int VICTIM_PAWN = 0, VICTIM_KNIGHT = 1, VICTIM_BISHOP = 2, VICTIM_ROOK = 3,
              VICTIM_QUEEN = 4;
constexpr int BY_PAWN = 0, BY_MINOR = 1, BY_ROOK = 2, BY_QUEEN = 3, BY_KING = 4;
constexpr int THREAT_TO_MOVE = THREAT_VALUES / 2;
constexpr int threatindex(int victim, int attacker, bool defended, bool to_move) {
    return (to_move ? THREAT_TO_MOVE : 0) + (victim * THREAT_ATTACKERS + attacker) * 2 + defended;
}
static_assert(threatindex(THREAT_VICTIMS - 1, THREAT_ATTACKERS - 1, true, false) < THREAT_TO_MOVE);
// White's threat-table total less Black's, blended by material_phase and times threat_tables
// percent. Needs genattacks() with reach counting on first.
int threattables(const eval_scratch &scratch, const Position &pos, int material_phase);
// Lists in out the threat index of each of colour c's attacked men (at most MAX_MOBILE_PIECES)
// and returns how many: for a tool that reads them after genreach().
int threatindices(const eval_scratch &scratch, const Position &pos, int c, uint8_t *out);

// Whether the castling and development penalties count at this materialphase(): always at
// development_phase 0, else while at least that much material phase is on the board.
inline bool developmentcounts(int material_phase) {
    return cfg::development_phase == 0 || material_phase >= cfg::development_phase;
}
// White's piece-square total less Black's: each side's middlegame and endgame values blended
// by material_phase (materialphase() of the position), times piece_square_tables percent.
// Needs genattacks() first.
int piecesquares(const eval_scratch &scratch, const Position &pos, int material_phase);

// Score of the position for side minus that for xside; use_cache lets it probe and fill the
// evaluation cache (when the cache is switched on). Leaves hanging and the attack maps behind;
// answered from the cache it leaves hanging at -1 and first_attacked to be read instead. With
// the network on (eval/network.h) the score is the network's, without the cache, and hanging
// and first_attacked are left as after a cached answer.
int eval(eval_scratch &scratch, const Position &pos, int use_cache);

void findfirstattacked(eval_scratch &scratch, const Position &pos, int c);
// first_attacked[c] of the position last evaluated; read at the node that evaluated it.
inline const hanging_rec &firstattacked(eval_scratch &scratch, const Position &pos, int c) {
    if (scratch.first_attacked_pending[c]) [[unlikely]]
        findfirstattacked(scratch, pos, c);
    return scratch.first_attacked[c];
}

// 1 when the cache is switched on and its table exists.
inline bool evalcacheon(const eval_scratch &scratch) {
    return cfg::use_evaluation_cache != 0 && scratch.eval_cache != nullptr;
}
// Starts fetching the cache entry of pos, so that the probe of a coming
// eval(1) finds it near instead of waiting on memory.
inline void evalprefetch(const eval_scratch &scratch, const Position &pos) {
    if (scratch.eval_cache != nullptr) {
        const char *entry = reinterpret_cast<const char *>(
            &scratch.eval_cache[uint32_t(pos.hash_key) & scratch.eval_cache_mask]);
        __builtin_prefetch(entry);
        __builtin_prefetch(entry + sizeof(eval_cache_entry) - 1); // it may straddle two lines
    }
}
// Clears every entry to {0, 0} when the cache is on.
void evalcacheclear(eval_scratch &scratch);
