// Static exchange evaluation: the material balance of the capture sequence on one square.
#include <climits>

#include "eval/bitboards.h"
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

namespace {

// What a move takes on its square before any reply, and the value it leaves standing there.
struct first_capture {
    int gain, on_square;
};
inline first_capture firstcapture(move m) {
    const int from = move_from(m), to = move_to(m), flags = move_flags(m);
    const int victim =
        flags & MF_ENPASSANT ? board[side == BLACK ? to - 16 : to + 16].piece : board[to].piece;
    const int on_square = piece_value[move_piece(m)];
    int gain = piece_value[victim];
    if (flags & MF_PROMOTE) gain += on_square - piece_value[board[from].piece];
    return {gain, on_square};
}

// The squares of set whose pieces have a code among the piece bits.
inline uint64_t withcode(uint64_t set, uint8_t bits) {
    uint64_t found = 0;
    for (uint64_t x = set; x; x &= x - 1)
        if (piece_bit[board[evalbits::squareofbit(__builtin_ctzll(x))].piece & 7] & bits)
            found |= x & -x;
    return found;
}

// The pieces of both colours that attack one square through an occupancy that loses a piece
// with each capture: found once from the attack tables, and the slider behind a piece that
// leaves added then. Pinned pieces attack, as in attacked().
class exchange {
  public:
    explicit exchange(move m) : bit(evalbits::bitindex(move_to(m))) {
        occ = (occupied[0] | occupied[1]) ^ square_bit[move_from(m)];
        if (move_flags(m) & MF_ENPASSANT)
            occ ^= square_bit[side == BLACK ? move_to(m) - 16 : move_to(m) + 16];
        diagonal = evalbits::bishopattack(bit, occ);
        straight = evalbits::rookattack(bit, occ);
        const uint64_t pieces = occ & ~(pawns[0] | pawns[1]);
        attackers = (evalbits::tables.pawn[BLACK][bit] & pawns[WHITE]) |
                    (evalbits::tables.pawn[WHITE][bit] & pawns[BLACK]) |
                    withcode(evalbits::tables.knight[bit] & pieces, piece_bit[KNIGHT]) |
                    withcode(evalbits::tables.king[bit] & pieces, piece_bit[KING]) |
                    withcode(diagonal & pieces, diagonal_bits) |
                    withcode(straight & pieces, straight_bits);
        attackers &= occ;
    }

    // Colour c takes on the square with its least valuable attacker (the lowest slot among
    // equals, the order the piece list gives): the taker's value, or -1 when c has no attacker
    // or only its king while the other side still guards the square.
    int capture(int c) {
        const uint64_t own = attackers & occupied[c];
        if (!own) return -1;
        const int s = cheapest(own);
        remove(s);
        if (board[s].piece == KING && (attackers & occupied[c ^ 1])) return -1;
        return piece_value[board[s].piece];
    }

  private:
    static int cheapest(uint64_t own) {
        int at = 0, value = 0, slot = 0;
        for (; own; own &= own - 1) {
            const int s = evalbits::squareofbit(__builtin_ctzll(own));
            const int v = piece_value[board[s].piece], k = board[s].slot;
            if (!at || v < value || (v == value && k < slot)) at = s, value = v, slot = k;
        }
        return at;
    }

    // Lifts the piece on s off the occupancy; a slider behind it on its line now attacks.
    void remove(int s) {
        const uint64_t b = square_bit[s];
        occ ^= b;
        attackers &= ~b;
        if (diagonal & b) {
            const uint64_t now = evalbits::bishopattack(bit, occ);
            attackers |= withcode(now & ~diagonal & occ, diagonal_bits);
            diagonal = now;
        } else if (straight & b) {
            const uint64_t now = evalbits::rookattack(bit, occ);
            attackers |= withcode(now & ~straight & occ, straight_bits);
            straight = now;
        }
    }

    const int bit;
    uint64_t occ, diagonal, straight, attackers;
};

} // namespace

bool see_ge(move m, int threshold) {
    const first_capture first = firstcapture(m);
    // Our balance over the threshold should the exchange stop here. A reply can only lower
    // it, and by no more than the piece that took.
    int balance = first.gain - threshold;
    if (balance < 0) return false;
    balance -= first.on_square;
    if (balance >= 0) return true;
    // From here on each capture assumes the next one, by the other side, takes the taker; the
    // side that took stops the moment that leaves the answer its way, and a side that cannot
    // take has lost the exchange.
    exchange x(m);
    for (int c = side ^ 1;; c ^= 1) {
        const int taker = x.capture(c);
        if (taker < 0) return c != side;
        balance += c == side ? -taker : taker;
        if (c == side ? balance >= 0 : balance < 0) return c == side;
    }
}
