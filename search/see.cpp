// Static exchange evaluation: the material balance of the capture sequence on one square.
#include <climits>

#include "search/search.h"

namespace {

// Whether the piece on s attacks sq through the occupancy occ; pins are not looked at, as in
// attacked().
inline bool attacksthrough(int s, int sq, uint64_t occ) {
    const int piece = board[s].piece;
    if (piece == WHITE_PAWN) return sq - s == -15 || sq - s == -17;
    if (piece == BLACK_PAWN) return sq - s == 15 || sq - s == 17;
    const uint8_t bits = piece_bit[piece & 7];
    if (!(attack_vector[sq - s + 128] & bits)) return false;
    return (bits & 0x44) || !(between[s][sq] & occ);
}

// The square of the least valuable piece of colour c on occ attacking sq, or 0.
int cheapestattacker(int sq, int c, uint64_t occ) {
    int at = 0, value = INT_MAX;
    for (const plist_entry &p : piece_list[c]) {
        const int s = p.square;
        if (!p.alive || s == sq || !(occ & square_bit[s])) continue;
        const int v = piece_value[board[s].piece];
        if (v < value && attacksthrough(s, sq, occ)) at = s, value = v;
    }
    return at;
}

} // namespace

int see(move m) {
    constexpr int MAX_EXCHANGES = 32;
    const int from = move_from(m), to = move_to(m), flags = move_flags(m);
    uint64_t occ = (occupied[0] | occupied[1]) ^ square_bit[from];
    int gain[MAX_EXCHANGES];
    gain[0] = piece_value[board[to].piece];
    if (flags & MF_ENPASSANT) {
        const int capsq = side == BLACK ? to - 16 : to + 16;
        occ ^= square_bit[capsq];
        gain[0] = piece_value[board[capsq].piece];
    }
    // The value standing on the square, which the next capture wins.
    int on_square = piece_value[move_piece(m)];
    if (flags & MF_PROMOTE) gain[0] += on_square - piece_value[board[from].piece];
    int d = 0;
    for (int c = side ^ 1; d < MAX_EXCHANGES - 1; c ^= 1) {
        const int s = cheapestattacker(to, c, occ);
        if (!s) break;
        // A king may not take when the other side still guards the square.
        if (board[s].piece == KING && cheapestattacker(to, c ^ 1, occ ^ square_bit[s])) break;
        ++d;
        gain[d] = on_square - gain[d - 1];
        on_square = piece_value[board[s].piece];
        occ ^= square_bit[s];
    }
    for (; d > 0; --d)
        if (-gain[d] < gain[d - 1]) gain[d - 1] = -gain[d];
    return gain[0];
}
