// Game-end detection after a move is played: mate, stalemate, fifty-move rule, repetition.
#include <cstdio>

#include "position/current.h"
#include "shell/shell.h"

int gameover(int silent) {
    pos.ply = 0;
    genmoves(pos);
    checkcondition(pos);
    bool legal = false;
    for (int i = pos.first_move[0]; i < pos.first_move[1] && !legal; ++i)
        if (makemove(pos, pos.move_stack[i].m)) {
            unmakemove(pos);
            legal = true;
        }
    const char *result = nullptr;
    if (!legal) {
        if (pos.in_check[pos.side][0])
            result = pos.side == WHITE ? "0-1 {Black mates}" : "1-0 {White mates}";
        else
            result = "1/2-1/2 {Stalemate}";
    } else if (pos.fifty > 99) {
        result = "1/2-1/2 {Draw by fifty move rule}";
    } else {
        int count = 0;
        for (int k = pos.hply - 2; k >= 0; k -= 2)
            if (pos.game_history[k].hash == pos.hash_key) ++count;
        if (count >= 2) result = "1/2-1/2 {Draw by repetition}";
    }
    if (!result) return 0;
    if (!silent) printf("%s\n", result);
    return 1;
}
