// What the move picker and the ordering updates share: the mark of a capture set aside, the
// countermove slot and the continuation rows. The picker itself is declared in search.h.
#pragma once

#include <climits>

#include "position/current.h"
#include "search/search.h"

// The generator score of a losing capture set aside for the last stage (see_ordering).
constexpr int32_t BAD_CAPTURE = INT32_MIN;

// The countermove slot answering the move that led to the current position, which must be a
// move (not the game's start or a null move).
inline move &countermoveslot() {
    const move prev = pos.game_history[pos.hply - 1].move;
    return searcher.countermove[sq64[move_from(prev)]][sq64[move_to(prev)]][move_flags(prev)];
}

// The continuation rows of the current position: after the opponent's last move and after our
// own move before it (null where there was none, or a null move).
struct continuation_rows {
    int16_t *rows[2];
};
inline int continuationkey(int piece, int to) {
    return piece * 64 + sq64[to];
}
inline continuation_rows continuationrows() {
    continuation_rows r{{nullptr, nullptr}};
    if (!sel.continuation_history) return r;
    for (int back = 1; back <= 2 && back <= pos.hply; ++back) {
        const hist_rec &h = pos.game_history[pos.hply - back];
        if (h.move)
            r.rows[back - 1] =
                searcher.continuation[pos.side][continuationkey(h.moved_piece, move_to(h.move))];
    }
    return r;
}
