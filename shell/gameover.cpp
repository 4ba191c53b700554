// Game-end detection after a move is played: mate, stalemate, fifty-move rule, repetition.
#include <cstdio>

#include "shell/shell.h"

int gameover(int silent) {
    ply = 0;
    genmoves();
    checkcondition();
    bool legal = false;
    for (int i = first_move[0]; i < first_move[1] && !legal; ++i)
        if (makemove(move_stack[i].m)) {
            unmakemove();
            legal = true;
        }
    const char *result = nullptr;
    if (!legal) {
        if (in_check[side][0]) result = side == WHITE ? "0-1 {Black mates}" : "1-0 {White mates}";
        else result = "1/2-1/2 {Stalemate}";
    } else if (fifty > 99) {
        result = "1/2-1/2 {Draw by fifty move rule}";
    } else {
        int count = 0;
        for (int k = hply - 2; k >= 0; k -= 2)
            if (game_history[k].hash == hash_key) ++count;
        if (count >= 2) result = "1/2-1/2 {Draw by repetition}";
    }
    if (!result) return 0;
    if (!silent) printf("%s\n", result);
    return 1;
}
