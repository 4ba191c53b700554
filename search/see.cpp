// Static exchange evaluation: whether the capture sequence on one square wins a threshold.
#include "eval/bitboards.h"
#include "position/current.h"
#include "search/search.h"

namespace {

// The square of the piece m takes: its destination but for an en-passant capture.
inline int takensquare(move m) {
    const int to = move_to(m);
    if (!(move_flags(m) & MF_ENPASSANT)) return to;
    return pos.side == BLACK ? to - 16 : to + 16;
}

// What a move takes on its square before any reply, and the value it leaves standing there.
struct first_capture {
    int gain, on_square;
};
inline first_capture firstcapture(move m) {
    const int on_square = piece_value[move_piece(m)];
    int gain = piece_value[pos.board[takensquare(m)].piece];
    if (move_flags(m) & MF_PROMOTE) gain += on_square - piece_value[pos.board[move_from(m)].piece];
    return {gain, on_square};
}

// The squares of set whose pieces have a code among the piece bits.
inline uint64_t withcode(uint64_t set, uint8_t bits) {
    uint64_t found = 0;
    for (uint64_t x = set; x; x &= x - 1)
        if (piece_bit[pos.board[evalbits::squareofbit(__builtin_ctzll(x))].piece & 7] & bits)
            found |= x & -x;
    return found;
}

// The pieces of both colours that attack one square through an occupancy that loses a piece
// with each capture: found once from the attack tables, and the slider behind a piece that
// leaves added then. Pinned pieces attack, as in attacked().
class exchange {
  public:
    explicit exchange(move m) : bit(evalbits::bitindex(move_to(m))) {
        // Lifting the square's own piece changes none of its lines.
        occ = (pos.occupied[0] | pos.occupied[1]) &
              ~(square_bit[move_from(m)] | square_bit[takensquare(m)]);
        diagonal = evalbits::bishopattack(bit, occ);
        straight = evalbits::rookattack(bit, occ);
        const uint64_t pieces = occ & ~(pos.pawns[0] | pos.pawns[1]);
        const uint64_t kings = square_bit[pos.piece_list[BLACK][0].square] |
                               square_bit[pos.piece_list[WHITE][0].square];
        attackers = (evalbits::tables.pawn[BLACK][bit] & pos.pawns[WHITE]) |
                    (evalbits::tables.pawn[WHITE][bit] & pos.pawns[BLACK]) |
                    (evalbits::tables.king[bit] & kings) |
                    withcode(evalbits::tables.knight[bit] & pieces, piece_bit[KNIGHT]) |
                    withcode(diagonal & pieces, diagonal_bits) |
                    withcode(straight & pieces, straight_bits);
        attackers &= occ;
    }

    // Colour c takes on the square with its least valuable attacker (the lowest slot among
    // equals, the order the piece list gives): the taker's value, or -1 when c has no attacker
    // or only its king while the other side still guards the square.
    int capture(int c) {
        const uint64_t own = attackers & pos.occupied[c];
        if (!own) return -1;
        const int s = cheapest(own);
        remove(s);
        if (pos.board[s].piece == KING && (attackers & pos.occupied[c ^ 1])) return -1;
        return piece_value[pos.board[s].piece];
    }

  private:
    static int cheapest(uint64_t own) {
        int at = 0, value = 0, slot = 0;
        for (; own; own &= own - 1) {
            const int s = evalbits::squareofbit(__builtin_ctzll(own));
            const int v = piece_value[pos.board[s].piece], k = pos.board[s].slot;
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
    // Balance now has the other side take our piece. In turn, the side c to take: when it cannot,
    // that capture is not made and the answer stands the other side's way; when it can, balance
    // has the other side take back, and when even that leaves the answer c's way, it is.
    exchange x(m);
    for (int c = pos.side ^ 1;; c ^= 1) {
        const int taker = x.capture(c);
        if (taker < 0) return c != pos.side;
        balance += c == pos.side ? -taker : taker;
        if (c == pos.side ? balance >= 0 : balance < 0) return c == pos.side;
    }
}
