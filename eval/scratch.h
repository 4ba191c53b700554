// What one searcher's evaluation leaves behind for its terms, its pruning tests and its next
// evaluation: the attack maps, the pawn and king findings, the network's accumulators and the
// caches. Each searcher has its own.
#pragma once

#include <cstdint>

#include "eval/netshape.h"
#include "position/position.h"

// How many of colour c's pieces attack each square, bit-sliced: a square's count is the sum of
// 2^k over the planes k whose bitboard holds it. A pawn's diagonal counts only on an occupied
// square; the king counts like any piece.
//   attack_count { plane[5] u64 }: counts 0..16 (one attacker per slot at most)
struct attack_count {
    uint64_t plane[5];
};
// Pieces besides the king a colour can have: fifteen, the kings taking the sixteenth slot.
constexpr int MAX_MOBILE_PIECES = 15;

//   accumulator { v i16[2][256] by perspective colour, key u64, generation u32 }
// The first layer of one position, per ply of a searcher: it holds the position whose
// hash_key is key, as the network of that generation computes it (generation 0: nothing yet).
struct accumulator {
    alignas(32) int16_t v[2][NET_HIDDEN];
    uint64_t key;
    uint32_t generation;
};

//   hanging_rec { value i32, square u8 }: the largest value a colour has at stake and where;
//   value 0 when nothing is, -1 when eval answered from its cache.
struct hanging_rec {
    int32_t value;
    uint8_t square;
};

//   pawn_entry { pawns u64[2], passed u64[2], weak u64[2], pawn_tables i32, rear_row i8[2][8],
//                table_sum, doubled, isolated, backward, far_wing i8[2], castled u8,
//                shelter_file, shelter i8[2] }  88 bytes
// The terms of both colours that depend only on the two pawn sets and the castled wings; an
// entry answers for the position whose pawns and castled wings it holds, so a hit is exact.
// weak = doubled | isolated | backward; rear_row as rear_pawn_row; the counts are of pawns;
// pawn_tables is pawntablevalues() when the pawn tables are on, else 0.
// shelter is kingshelter() of each colour's king on shelter_file, the file it was last asked
// for (NO_SHELTER_FILE when none): a king moves off its file far less often than it is valued.
struct pawn_entry {
    uint64_t pawns[2];
    uint64_t passed[2];
    uint64_t weak[2];
    int32_t pawn_tables;
    int8_t rear_row[2][8];
    int8_t table_sum[2];
    int8_t doubled[2];
    int8_t isolated[2];
    int8_t backward[2];
    int8_t far_wing[2];
    uint8_t castled;
    int8_t shelter_file[2];
    int8_t shelter[2];
};
static_assert(sizeof(pawn_entry) == 88, "the memory command counts the pawn cache's bytes");

//   eval_cache_entry { check u32 = upper half of hash_key, score i32,
//                      first_attacked_square u8[2] by colour (0 = none), tag u16 }: 12 bytes;
//   the index is the lower half of hash_key AND eval_cache_mask. The tag, 16 more bits of the
//   key, tells the rare false hit (another position with the same index and check word) from
//   a true one: a false hit still answers with the entry's score, but its squares belong to
//   the other position, so the first attacked pieces are looked for on the board instead; so
//   they are after a promotion, when list order depends on the moves (squares 0xFF).
struct eval_cache_entry {
    uint32_t check;
    int32_t score;
    uint8_t first_attacked_square[2];
    uint16_t tag;
};

struct eval_scratch {
    // ---- attack maps (genattacks)
    // How many of colour c's pieces attack each square (see attack_count).
    attack_count attack_counts[2];
    // The same in bitboards: the squares colour c attacks, and those it attacks with a piece other
    // than its king.
    uint64_t attacked_by[2];
    uint64_t defended_by[2];
    int32_t double_bishop[2];     // 1 light-square bishop(s), 2 dark, 3 both
    int32_t pawns_on_color[2][2]; // [pawn colour][DARK or LIGHT]
    // Left by genattacks for the piece terms: the squares of each colour's pieces by piece code,
    // and the slots from 1 up that hold a king or an unknown code.
    uint64_t piece_sets[2][8];
    uint16_t odd_slots[2];
    // Left by genattacks for the threat and check terms: the squares each colour's knights and
    // bishops attack, and with reach counting on also those of each of its piece types.
    uint64_t minor_attacks[2];
    uint64_t knight_attacks[2];
    uint64_t bishop_attacks[2];
    uint64_t rook_attacks[2];
    uint64_t queen_attacks[2];
    // With reach counting on, how many safe squares each colour's knights, bishops, rooks and
    // queens reach, by piece code: none of its own pieces on them and no enemy pawn attacking them.
    int32_t reach_counts[2][8];
    // With reach counting on, each colour's attack units on the enemy king's zone (its square and
    // the squares around it: per square reached, 2 for a minor piece, 3 for a rook, 5 for a queen)
    // and how many of its pieces reach that zone.
    int32_t king_zone_units[2];
    int32_t king_zone_attackers[2];
    // With reach counting on, each colour's mobility-table values summed (packed middlegame and
    // endgame); after genreach() also the mobility index of each of its pieces, mobility_pieces[c]
    // of them.
    int32_t mobility_packed[2];
    uint8_t mobility_index[2][MAX_MOBILE_PIECES];
    int32_t mobility_pieces[2];
    // ---- pawns, king and pieces
    // The largest value each colour has at stake, and where.
    hanging_rec hanging[2];
    // Per colour, the slots of its pawns and of its knights, bishops, rooks and queens that the
    // enemy attacks, as evalpawns and evalpieces find them (eval clears it first).
    uint16_t attacked_slots[2];
    // Least advanced pawn per [colour][file]: largest row for White (4 = none), smallest row
    // for Black (11 = none). It starts at the "no pawn" rows so that kingdanger never indexes its
    // table with a stale zero.
    int8_t rear_pawn_row[2][8] = {{11, 11, 11, 11, 11, 11, 11, 11}, {4, 4, 4, 4, 4, 4, 4, 4}};
    // Pawns on the wing away from the castled king, less the doubled ones that are not passed.
    int32_t far_wing_pawns[2];
    // Each colour's passed pawns as evalbothpawns() last found them (none for a colour without).
    uint64_t passed_pawns[2];
    // kingshelter() of each colour's king on its file, as evalbothpawns() leaves it.
    int32_t king_shelter[2];
    // The pawn-table values of the last evalbothpawns(), 0 without pawns.
    int32_t pawn_table_values;
    // Per colour, its first piece in list order (slots 1 to 15) that the enemy attacks, with
    // that piece's value; {0, 0} when none is. What the search's pruning tests use in place of
    // hanging after a cached evaluation, kept in the cache so that no attack map is rebuilt.
    hanging_rec first_attacked[2];
    // After the network's evaluation first_attacked[c] is found only when a pruning test reads
    // it, colour by colour: most nodes never do, and a node reads one colour, each scan costing
    // about the network's output layer.
    bool first_attacked_pending[2];

    // ---- the network's first layer, per ply
    accumulator accumulators[MAX_PLY + 2];

    // ---- caches
    // Direct-mapped, pawn_cache_mask + 1 entries (a power of two), allocated at start-up when
    // pawn_cache_size is above 0; null otherwise (the terms are then valued every time).
    pawn_entry *pawn_cache;
    uint32_t pawn_cache_mask;
    // The structure of the current position when there is no cache.
    pawn_entry scratch_entry;
    // Allocated at start-up when use_evaluation_cache is on (eval_cache_mask + 1 entries); null
    // when it is off or the allocation failed.
    eval_cache_entry *eval_cache;
    uint32_t eval_cache_mask;
};
