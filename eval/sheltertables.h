// Shelter tables: the pawns on each king's file and the two beside it (b to g for a king on an
// edge file), each file valued by how far up the own pawn nearest the king stands, and by how
// far the nearest enemy pawn has come and whether that own pawn blocks it, in the middlegame and
// the ending, by the values orvan-psqt fits (shelter_values in eval/psqtvalues.h). Only pawns on
// the king's rank or ahead of it count.
#pragma once

#include <cstdint>

#include "core/options.h"
#include "eval/scratch.h"
#include "position/position.h"

constexpr int SHELTER_VALUES = 128;
constexpr int SHELTER_RANKS = 7; // no pawn, then ranks 2 to 7 from the king's side
constexpr int SHELTER_FILES = 4; // files folded: a-h, b-g, c-f, d-e
constexpr int SHELTER_STORM = SHELTER_FILES * SHELTER_RANKS;
// file is 0 (a or h) to 3 (d or e); rank 0 when the file holds no such pawn, else 1 (second) to 6.
constexpr int shelterindex(int file, int rank) {
    return file * SHELTER_RANKS + rank;
}
// The enemy pawn's rank counts from the sheltered king's side, so 2 is its third rank.
constexpr int stormindex(int file, int rank, bool blocked) {
    return SHELTER_STORM + (file * SHELTER_RANKS + rank) * 2 + blocked;
}
static_assert(stormindex(SHELTER_FILES - 1, SHELTER_RANKS - 1, true) < SHELTER_VALUES);
// Whether the shelter-table term is on; at 0 it is not computed.
inline bool sheltertableson() {
    return cfg::shelter_tables != 0;
}
// White's shelter-table values less Black's, blended by material_phase and times shelter_tables
// percent.
int sheltertables(const Position &pos, int material_phase);
// A king's three files, each with its shelter and its storm term.
constexpr int SHELTER_MAX_TERMS = 2 * 3;
// Lists in out the shelter-table indices of colour c's king and returns how many: for a tool.
int shelterindices(const Position &pos, int c, uint8_t *out);
