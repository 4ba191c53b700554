// Check tables: the safe squares from which each colour's knights, bishops, rooks and queens
// could give check, valued by the piece type, how many such squares it has (one, two, three or
// more) and whether that colour is to move, in the middlegame and the ending, by the values
// orvan-psqt fits (check_values in eval/psqtvalues.h). A square is safe when it holds no man of
// the checking colour and the king's side does not attack it.
#pragma once

#include <cstdint>

#include "eval/scratch.h"
#include "position/position.h"

constexpr int CHECK_VALUES = 64;
constexpr int CHECKERS = 4;     // knight, bishop, rook, queen
constexpr int CHECK_COUNTS = 3; // one, two, three or more squares
constexpr int CHECK_TO_MOVE = CHECKERS * CHECK_COUNTS;
// checker is 0 (knight) to 3 (queen); squares at least 1.
constexpr int checkindex(int checker, int squares, bool to_move) {
    return (to_move ? CHECK_TO_MOVE : 0) + checker * CHECK_COUNTS +
           (squares < CHECK_COUNTS ? squares : CHECK_COUNTS) - 1;
}
static_assert(checkindex(CHECKERS - 1, CHECK_COUNTS, true) < CHECK_VALUES);
// White's check-table values less Black's, blended by material_phase and times check_tables
// percent. Needs genattacks() with reach counting on first.
int checktables(const eval_scratch &scratch, const Position &pos, int material_phase);
// One term per piece type that has a safe check.
constexpr int CHECK_MAX_TERMS = CHECKERS;
// Lists in out the check-table indices of colour c and returns how many: for a tool that reads
// them after genreach().
int checkindices(const eval_scratch &scratch, const Position &pos, int c, uint8_t *out);
