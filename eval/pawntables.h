// Pawn tables: each pawn valued by its advance and its shape (a pawn beside it, how many pawns
// defend it, an enemy pawn ahead on its file), and each isolated, backward or doubled pawn by
// its file, in the middlegame and the ending, by the values orvan-psqt fits (pawn_values in
// eval/psqtvalues.h).
#pragma once

#include <cstdint>

#include "core/options.h"
#include "eval/scratch.h"
#include "position/position.h"

constexpr int PAWN_VALUES = 128;
constexpr int PAWN_ADVANCES = 6, PAWN_SHAPES = 12,
              PAWN_FILES = 4; // files folded: a-h, b-g, c-f, d-e
constexpr int PAWN_ISOLATED = PAWN_ADVANCES * PAWN_SHAPES;
constexpr int PAWN_BACKWARD = PAWN_ISOLATED + 2 * PAWN_FILES;
constexpr int PAWN_DOUBLED = PAWN_BACKWARD + 2 * PAWN_FILES;
static_assert(PAWN_DOUBLED + PAWN_FILES <= PAWN_VALUES);
// advance is 1 (on the second rank) to 6 (on the seventh); supporters 0 to 2.
constexpr int pawnshapeindex(int advance, bool phalanx, int supporters, bool opposed) {
    return (advance - 1) * PAWN_SHAPES + ((phalanx ? 3 : 0) + supporters) * 2 + opposed;
}
// kind is PAWN_ISOLATED or PAWN_BACKWARD; file is 0 (a or h) to 3 (d or e).
constexpr int pawnweaknessindex(int kind, int file, bool opposed) {
    return kind + file * 2 + opposed;
}
constexpr int pawndoubledindex(int file) {
    return PAWN_DOUBLED + file;
}
// Whether the pawn-table term is on; at 0 it is not computed.
inline bool pawntableson() {
    return cfg::pawn_tables != 0;
}
// White's pawn-table values less Black's, packed: they depend on the pawns alone, so the pawn
// cache keeps them.
int32_t pawntablevalues(const Position &pos);
// pawn_table_values blended by material_phase and times pawn_tables percent.
int pawntables(const eval_scratch &scratch, int material_phase);
// A pawn's terms: its shape, isolated or backward, doubled; at most eight pawns a colour.
constexpr int PAWN_MAX_TERMS = 3 * 8;
// Lists in out the pawn-table indices of colour c's pawns and returns how many: for a tool.
int pawnindices(const Position &pos, int c, uint8_t *out);
