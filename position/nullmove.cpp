// The null move: the side to move passes, with a game record like a real move's.
#include "position/position.h"

void makenull() {
    hist_rec &h = game_history[hply];
    h.hash = hash_key;
    h.move = 0;
    h.ep = ep;
    h.fifty = fifty;
    h.castle = castle;
    h.castled = castled;
    uint64_t key = hash_key ^ zobrist_side;
    // With no en-passant square the key holds zobrist_ep[0], as after a real move.
    if (ep) {
        key ^= zobrist_ep_sq[ep] ^ zobrist_ep_sq[0];
        ep = 0;
    }
    hash_key = key;
    ++fifty;
    ++ply;
    ++hply;
    xside = side;
    side ^= 1;
}

void unmakenull() {
    --ply;
    --hply;
    const hist_rec &h = game_history[hply];
    hash_key = h.hash;
    ep = h.ep;
    fifty = h.fifty;
    side = xside;
    xside = side ^ 1;
}
