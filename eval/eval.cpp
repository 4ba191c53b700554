// The static evaluation driver: material, whole-position terms and the terms of pawns, kings
// and pieces, answered from the evaluation cache when allowed.
#include <cstdio>
#include <cstring>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/checktables.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "eval/pawntables.h"
#include "eval/sheltertables.h"
#include "position/position.h"

namespace {

// Pawns are massed on one square colour when more stand there than this, by pawn count: half
// of them, and never with no pawns. Counts above 8 cannot arise in play but a set-up position
// may hold them, so the table runs on to 15.
constexpr int32_t half_pawn_table[16] = {8, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};

// What the bishop constellation [White's][Black's] (0 none, 1 light, 2 dark, 3 both) triggers.
enum : uint8_t {
    W_PAIR = 1,
    B_PAIR = 2,
    W_WEAK_LIGHT = 4,
    W_WEAK_DARK = 8,
    B_WEAK_LIGHT = 16,
    B_WEAK_DARK = 32,
};
constexpr uint8_t bishop_rules[4][4] = {
    {0, W_WEAK_LIGHT, W_WEAK_DARK, B_PAIR},
    {B_WEAK_DARK, 0, W_WEAK_LIGHT | B_WEAK_DARK, B_PAIR | W_WEAK_LIGHT},
    {B_WEAK_LIGHT, W_WEAK_DARK | B_WEAK_LIGHT, 0, B_PAIR | W_WEAK_DARK},
    {W_PAIR, W_PAIR | B_WEAK_LIGHT, W_PAIR | B_WEAK_DARK, W_PAIR | B_PAIR},
};

inline bool massed(const eval_scratch &scratch, const Position &pos, int c, int square_colour) {
    const int count = pos.piece_count[c][c == WHITE ? WHITE_PAWN : BLACK_PAWN];
    return scratch.pawns_on_color[c][square_colour] > half_pawn_table[count & 15];
}

} // namespace

void minorpartners(const Position &pos, int32_t score[2]) {
    const int8_t *w = pos.piece_count[WHITE], *b = pos.piece_count[BLACK];
    if (w[KNIGHT] + w[BISHOP] + w[ROOK] + w[QUEEN] != 2) return;
    if (b[KNIGHT] + b[BISHOP] + b[ROOK] + b[QUEEN] != 2) return;
    if (w[BISHOP] == 1 && w[ROOK] == 1 && b[KNIGHT] == 1 && b[ROOK] == 1)
        score[WHITE] += cfg::tandem;
    else if (b[BISHOP] == 1 && b[ROOK] == 1 && w[KNIGHT] == 1 && w[ROOK] == 1)
        score[BLACK] += cfg::tandem;
    else if (w[KNIGHT] == 1 && w[QUEEN] == 1 && b[BISHOP] == 1 && b[QUEEN] == 1)
        score[WHITE] += queen_knight_tandem;
    else if (b[KNIGHT] == 1 && b[QUEEN] == 1 && w[BISHOP] == 1 && w[QUEEN] == 1)
        score[BLACK] += queen_knight_tandem;
}

void bishopsandcolours(const eval_scratch &scratch, const Position &pos, int32_t score[2]) {
    const uint32_t w = uint32_t(scratch.double_bishop[WHITE]),
                   b = uint32_t(scratch.double_bishop[BLACK]);
    if (w > 3) {
        printf("Unexpected double_bishop[WHITE] contents.\n");
        return;
    }
    if (b > 3) {
        printf("Unexpected double_bishop[BLACK] contents.\n");
        return;
    }
    const uint8_t rule = bishop_rules[w][b];
    if (rule == 0) return;
    if (rule & W_PAIR) score[WHITE] += cfg::double_bishop;
    if (rule & B_PAIR) score[BLACK] += cfg::double_bishop;
    if ((rule & W_WEAK_LIGHT) && massed(scratch, pos, WHITE, LIGHT))
        score[WHITE] -= cfg::weak_square_of_one_color;
    if ((rule & W_WEAK_DARK) && massed(scratch, pos, WHITE, DARK))
        score[WHITE] -= cfg::weak_square_of_one_color;
    if ((rule & B_WEAK_LIGHT) && massed(scratch, pos, BLACK, LIGHT))
        score[BLACK] -= cfg::weak_square_of_one_color;
    if ((rule & B_WEAK_DARK) && massed(scratch, pos, BLACK, DARK))
        score[BLACK] -= cfg::weak_square_of_one_color;
}

EVAL_INLINE static int developmentof(const Position &pos, int c) {
    if (pos.castled & (c == WHITE ? 3 : 12)) return 0;
    int penalty = cfg::castling;
    if ((pos.castle & (c == WHITE ? 3 : 12)) == 0) penalty += cfg::castle_impossible;
    const int back = c == WHITE ? 0 : A8 - A1; // the same squares on rank 8 for Black
    const cell &d = pos.board[D1 + back];
    if (d.piece != QUEEN && d.color != c) penalty += 110;
    auto is = [&pos, c](int sq, uint8_t piece) {
        return pos.board[sq].piece == piece && pos.board[sq].color == c;
    };
    if (is(B1 + back, KNIGHT)) penalty += 20;
    if (is(G1 + back, KNIGHT)) penalty += 20;
    if (is(C1 + back, BISHOP)) penalty += 10;
    if (is(F1 + back, BISHOP)) penalty += 10;
    return penalty;
}

int development(const Position &pos, int c) {
    return developmentof(pos, c);
}

namespace {

// White: d5 e5 4, d4 e4 3, the rest of ranks 5 and 6 2, of ranks 3 and 4 1; Black mirrored.
// The weights as three bit planes: 1 on ranks 3-4 (White), 2 on d4 e4 and the rest of
// ranks 5-6, 4 on d5 e5.
template <int C> EVAL_INLINE int centreof(const eval_scratch &scratch) {
    constexpr uint64_t C_TO_F = 0x3C, DE = 0x18;
    constexpr auto rank = [](int r) { return 8 * (r - 1); };
    constexpr uint64_t W1 = C_TO_F << rank(3) | C_TO_F << rank(4);
    constexpr uint64_t W2 = DE << rank(4) | (C_TO_F & ~DE) << rank(5) | C_TO_F << rank(6);
    constexpr uint64_t W4 = DE << rank(5);
    constexpr bool W = C == WHITE;
    return evalbits::weightedattacks(scratch.attack_counts[C], W ? W1 : __builtin_bswap64(W1),
                                     W ? W2 : __builtin_bswap64(W2),
                                     W ? W4 : __builtin_bswap64(W4));
}

} // namespace

EVAL_HOT int centrecontrol(const eval_scratch &scratch, int c) {
    if (c == WHITE) return centreof<WHITE>(scratch);
    if (c == BLACK) return centreof<BLACK>(scratch);
    return 0;
}

EVAL_HOT void centrecontrols(const eval_scratch &scratch, int &white, int &black) {
    white = centreof<WHITE>(scratch);
    black = centreof<BLACK>(scratch);
}

namespace {

// Marks an entry whose first attacked pieces must be looked for on the board.
constexpr uint8_t ON_THE_BOARD = 0xFF;

// 1 while each colour's slots still run in the order of value that set-up gave them, that is
// until a piece comes into a pawn's slot by promotion. The first attacked piece in list order
// is then one of the most valuable attacked ones, so its value does not depend on the moves
// that led to the position (which decide the slots of equal pieces) and the cache may keep it.
inline bool slotsbyvalue(const Position &pos) {
    return ((pos.piece_slots[BLACK] >> pos.first_pawn[BLACK]) |
            (pos.piece_slots[WHITE] >> pos.first_pawn[WHITE])) == 0;
}

// The square of colour c's first piece in list order attacked by the enemy, 0 for none: of
// its pawns and pieces, as the pawn and piece terms found them attacked.
inline uint8_t firstattackedsquare(const eval_scratch &scratch, const Position &pos, int c) {
    const unsigned slots = scratch.attacked_slots[c];
    return slots ? pos.piece_list[c][__builtin_ctz(slots)].square : 0;
}

// 16 bits of the whole key, mixed so that they do not repeat the index or the check word.
inline uint16_t keytag(const Position &pos) {
    return uint16_t((pos.hash_key * 0x9E3779B97F4A7C15ull) >> 48);
}

// The first attacked piece of colour c in list order, by the attack test on the board.
hanging_rec scanfirstattacked(const Position &pos, int c) {
    const uint64_t hit = attacksof(pos, c ^ 1) & pos.occupied[c];
    if (!hit) return {0, 0};
    for (int k = 1; k < 16; ++k) {
        const plist_entry &p = pos.piece_list[c][k];
        if (p.alive && (hit & square_bit[p.square]))
            return {piece_value[pos.board[p.square].piece], p.square};
    }
    return {0, 0};
}

void recallfirstattacked(eval_scratch &scratch, const Position &pos,
                         const eval_cache_entry &entry) {
    const bool pending = entry.tag != keytag(pos) ||
                         entry.first_attacked_square[0] == ON_THE_BOARD || !slotsbyvalue(pos);
    scratch.first_attacked_pending[BLACK] = scratch.first_attacked_pending[WHITE] = pending;
    if (pending) return;
    for (int c = 0; c < 2; ++c) {
        const int sq = entry.first_attacked_square[c];
        scratch.first_attacked[c] =
            sq ? hanging_rec{piece_value[pos.board[sq].piece], uint8_t(sq)} : hanging_rec{0, 0};
    }
}

// The network's score, with what the search's pruning reads of the pieces at stake as after
// a cached evaluation: the first attacked piece of each colour, found when first read. It
// keeps out of the cache: a hit would leave the accumulators of the plies below to be brought
// forward over more moves, which costs more than the output layer saved.
int networkeval(eval_scratch &scratch, const Position &pos) {
    scratch.first_attacked_pending[BLACK] = scratch.first_attacked_pending[WHITE] = true;
    return networkscore(scratch, pos);
}

} // namespace

void findfirstattacked(eval_scratch &scratch, const Position &pos, int c) {
    scratch.first_attacked_pending[c] = false;
    scratch.first_attacked[c] = scanfirstattacked(pos, c);
}

namespace {

// The scratch the hand-written terms fill in as they go, made fresh for a new evaluation.
void clearscratch(eval_scratch &scratch) {
    scratch.hanging[0].value = scratch.hanging[1].value = 0;
    scratch.attacked_slots[0] = scratch.attacked_slots[1] = 0;
    static constexpr int8_t no_pawn_rows[2][8] = {{11, 11, 11, 11, 11, 11, 11, 11},
                                                  {4, 4, 4, 4, 4, 4, 4, 4}};
    memcpy(scratch.rear_pawn_row, no_pawn_rows, sizeof scratch.rear_pawn_row);
}

// The designed evaluation's terms, in the order in which they read each other's scratch: the
// king dangers feed the piece terms, and the pawn and piece terms count the far-wing pawns.
void designedterms(eval_scratch &scratch, const Position &pos, int32_t score[2],
                   int material_phase) {
    minorpartners(pos, score);
    bishopsandcolours(scratch, pos, score);
    if (developmentcounts(material_phase)) {
        score[WHITE] -= developmentof(pos, WHITE);
        score[BLACK] -= developmentof(pos, BLACK);
    }

    scratch.far_wing_pawns[0] = scratch.far_wing_pawns[1] = 0;
    int pw, pb;
    evalbothpawns(scratch, pos, pw, pb);
    int kw, kb;
    kingdangers(scratch, pos, kw, kb);
    score[WHITE] += pw - kw;
    score[BLACK] += pb - kb;

    int piece_terms[2];
    evalbothpieces(scratch, pos, kw, kb, piece_terms[WHITE], piece_terms[BLACK]);
    score[WHITE] += piece_terms[WHITE];
    score[BLACK] += piece_terms[BLACK];

    if (scratch.far_wing_pawns[WHITE] > scratch.far_wing_pawns[BLACK])
        score[WHITE] += cfg::pawn_majority;
    else if (scratch.far_wing_pawns[WHITE] < scratch.far_wing_pawns[BLACK])
        score[BLACK] += cfg::pawn_majority;

    int cw, cb;
    centrecontrols(scratch, cw, cb);
    if (cw > cb)
        score[WHITE] += cfg::center_control;
    else if (cb > cw)
        score[BLACK] += cfg::center_control;
}

// A term of colour-pair form, added to (Sign 1) or taken from (Sign -1) each side's score.
template <int Sign, class Term> void addpair(int32_t score[2], Term term) {
    int w, b;
    term(w, b);
    score[WHITE] += Sign * w;
    score[BLACK] += Sign * b;
}

// The terms added to the design since, each left out while its keys are 0.
void addedterms(const eval_scratch &scratch, const Position &pos, int32_t score[2]) {
    if (mobilityon()) addpair<1>(score, [&](int &w, int &b) { mobilities(scratch, w, b); });
    if (kingattackon()) addpair<1>(score, [&](int &w, int &b) { kingattacks(scratch, pos, w, b); });
    if (kingexposureon()) addpair<-1>(score, [&](int &w, int &b) { kingexposures(pos, w, b); });
    if (threatson()) addpair<-1>(score, [&](int &w, int &b) { threats(scratch, pos, w, b); });
}

// The fitted tables, from White's view, each left out at 0 percent.
int fittedtables(const eval_scratch &scratch, const Position &pos, int material_phase) {
    int sum = 0;
    if (piecesquareson()) sum += piecesquares(scratch, pos, material_phase);
    if (mobilitytableson()) sum += mobilitytables(scratch, material_phase);
    if (kingattacktableson()) sum += kingattacktables(scratch, pos, material_phase);
    if (threattableson()) sum += threattables(scratch, pos, material_phase);
    if (passertableson()) sum += passertables(scratch, pos, material_phase);
    if (pawntableson()) sum += pawntables(scratch, material_phase);
    if (sheltertableson()) sum += sheltertables(pos, material_phase);
    if (checktableson()) sum += checktables(scratch, pos, material_phase);
    return sum;
}

// The hand-written evaluation of the position for the side to move.
int handwritten(eval_scratch &scratch, const Position &pos) {
    genattacks(scratch, pos);
    int32_t score[2] = {pos.material[BLACK], pos.material[WHITE]};
    clearscratch(scratch);
    // Both material-phase terms read the one count.
    const int material_phase = materialphase(pos);
    designedterms(scratch, pos, score, material_phase);
    addedterms(scratch, pos, score);
    score[WHITE] += fittedtables(scratch, pos, material_phase);
    // The side to move is a tempo ahead: it acts first on whatever the terms above see.
    score[pos.side] += cfg::tempo;
    return score[pos.side] - score[pos.xside];
}

void storeevaluation(const eval_scratch &scratch, const Position &pos, eval_cache_entry &entry,
                     uint32_t check, int result) {
    const bool keep = slotsbyvalue(pos);
    entry = {check,
             result,
             {keep ? firstattackedsquare(scratch, pos, BLACK) : ON_THE_BOARD,
              keep ? firstattackedsquare(scratch, pos, WHITE) : ON_THE_BOARD},
             keytag(pos)};
}

} // namespace

int eval(eval_scratch &scratch, const Position &pos, int use_cache) {
    scratch.hanging[0].value = scratch.hanging[1].value = -1;
    if (networkon()) return networkeval(scratch, pos);

    const bool cached = use_cache && evalcacheon(scratch);
    eval_cache_entry *entry = nullptr;
    const uint32_t check = uint32_t(pos.hash_key >> 32);
    if (cached) {
        entry = &scratch.eval_cache[uint32_t(pos.hash_key) & scratch.eval_cache_mask];
        if (entry->check == check) {
            recallfirstattacked(scratch, pos, *entry);
            return entry->score;
        }
    }
    const int result = handwritten(scratch, pos);
    if (cached) storeevaluation(scratch, pos, *entry, check, result);
    return result;
}
