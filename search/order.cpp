// Move ordering: what the picker learns from (history, killers, countermoves) and the lines.
#include <climits>
#include <cstring>

#include "position/current.h"
#include "search/picker.h"

// History gravity: the bound, and the bonus of a cutoff at depth d, 16 d² up to 1600.
constexpr int HISTORY_LIMIT = 16384, GRAVITY_BONUS_SCALE = 16, GRAVITY_MAX_BONUS = 1600;

// With gravity a history moves by the bonus less its own share of it, so that it stays within
// ±HISTORY_LIMIT and recent cutoffs outweigh old ones.
static inline void gravitate(int &h, int bonus) {
    h += bonus - int((long long)h * (bonus < 0 ? -bonus : bonus) / HISTORY_LIMIT);
}

static inline int gravitybonus(int depth) {
    const int b = GRAVITY_BONUS_SCALE * depth * depth;
    return b < GRAVITY_MAX_BONUS ? b : GRAVITY_MAX_BONUS;
}

// The continuation entries of quiet move m, which is about to be played here, always under
// gravity: 16-bit entries need its bound.
static void continuationupdate(const continuation_rows &rows, move m, int bonus) {
    const int key = continuationkey(pos.board[move_from(m)].piece, move_to(m));
    for (int16_t *row : rows.rows)
        if (row) {
            int h = row[key];
            gravitate(h, bonus);
            row[key] = int16_t(h);
        }
}

void updateorder(move m, int depth) {
    if (!quietmove(m)) return;
    int &h = searcher.history[move_from(m)][move_to(m)];
    if (sel.history_gravity) {
        gravitate(h, gravitybonus(depth));
    } else {
        // Saturating, so that a long run of resumed thinkings cannot wrap a value negative and
        // hide the move from the last picker stage.
        const long long grown = (long long)h + (long long)depth * depth;
        h = grown > INT_MAX ? INT_MAX : int(grown);
    }
    continuationupdate(continuationrows(), m, gravitybonus(depth));
    if (pos.hply > 0 && pos.game_history[pos.hply - 1].move) countermoveslot() = m;
    killer_record &k = searcher.killers[pos.ply];
    if (m == k.first) {
        if (k.first_hits < INT_MAX) ++k.first_hits;
    } else if (m == k.second) {
        if (k.second_hits < INT_MAX) ++k.second_hits;
        if (k.second_hits > k.first_hits) {
            k.second = k.first;
            k.first = m;
        }
    } else {
        k.second = m;
        k.second_hits = 1;
    }
}

void penalisequiets(const move *tried, int count, int depth) {
    const int malus = depth * depth, pull = gravitybonus(depth);
    const continuation_rows rows = continuationrows();
    for (int i = 0; i < count; ++i) {
        int &h = searcher.history[move_from(tried[i])][move_to(tried[i])];
        if (sel.history_gravity)
            gravitate(h, -pull);
        else
            h = h > malus ? h - malus : 0; // without gravity histories stay at 0 and above
        continuationupdate(rows, tried[i], -pull);
    }
}

void clearorder() {
    memset(searcher.history, 0, sizeof searcher.history);
    // Without the key nothing reads or writes the 1 MB table.
    if (sel.continuation_history) memset(searcher.continuation, 0, sizeof searcher.continuation);
    memset(static_cast<void *>(searcher.killers), 0, sizeof searcher.killers);
    // Only made moves index the table, and their flags are the generator's: a twentieth of the
    // table's 4 MB is all a thinking can have written.
    for (auto &from : searcher.countermove)
        for (auto &to : from)
            for (const uint8_t flags : generated_flags) to[flags] = 0;
    memset(searcher.pv, 0, sizeof searcher.pv);
    memset(searcher.pv_length, 0, sizeof searcher.pv_length);
    memset(searcher.last_pv, 0, sizeof searcher.last_pv);
}
