// The null move: the side to move passes, with a game record like a real move's.
#include "position/position.h"

void makenull(Position &pos) {
    hist_rec &h = pos.game_history[pos.hply];
    h.hash = pos.hash_key;
    h.move = 0;
    h.ep = pos.ep;
    h.fifty = pos.fifty;
    h.castle = pos.castle;
    h.castled = pos.castled;
    uint64_t key = pos.hash_key ^ zobrist_side;
    // With no en-passant square the key holds zobrist_ep[0], as after a real move.
    if (pos.ep) {
        key ^= zobrist_ep_sq[pos.ep] ^ zobrist_ep_sq[0];
        pos.ep = 0;
    }
    pos.hash_key = key;
    ++pos.fifty;
    ++pos.ply;
    ++pos.hply;
    pos.xside = pos.side;
    pos.side ^= 1;
}

void unmakenull(Position &pos) {
    --pos.ply;
    --pos.hply;
    const hist_rec &h = pos.game_history[pos.hply];
    pos.hash_key = h.hash;
    pos.ep = h.ep;
    pos.fifty = h.fifty;
    pos.side = pos.xside;
    pos.xside = pos.side ^ 1;
}
