// Position set-up from a FEN or EPD record.
#include <cctype>
#include <cstdio>

#include "position/position.h"

namespace {

// One square of the board under construction, indexed 0 = a8 to 63 = h1. Parsing fills these
// instead of board[], so a refused record has changed no global state.
struct scratch_square {
    uint8_t piece = EMPTY;
    uint8_t color = NEUTRAL;
};

// Returns 0 so that a failed test can report its reason and leave setboard in one statement.
int refuse(const char *why) {
    printf("Error (illegal position): %s\n", why);
    return 0;
}

// On EMPTY color is left unset, so the caller must test the code before reading it.
int piececode(char ch, uint8_t &color) {
    switch (ch) {
    case 'P': color = WHITE; return WHITE_PAWN;
    case 'N': color = WHITE; return KNIGHT;
    case 'B': color = WHITE; return BISHOP;
    case 'R': color = WHITE; return ROOK;
    case 'Q': color = WHITE; return QUEEN;
    case 'K': color = WHITE; return KING;
    case 'p': color = BLACK; return BLACK_PAWN;
    case 'n': color = BLACK; return KNIGHT;
    case 'b': color = BLACK; return BISHOP;
    case 'r': color = BLACK; return ROOK;
    case 'q': color = BLACK; return QUEEN;
    case 'k': color = BLACK; return KING;
    default: return EMPTY;
    }
}

bool space(char ch) {
    // The cast keeps a negative char from reaching isspace, where it would be undefined behaviour.
    return isspace(static_cast<unsigned char>(ch)) != 0;
}

// Takes a 16x16 board square but reads the scratch array, since board[] still holds the previous
// position.
bool holds(const scratch_square *sq, int square, uint8_t piece, int color) {
    const scratch_square &s = sq[sq64[square]];
    return s.piece == piece && s.color == color;
}

} // namespace

// Works in two phases: the text is parsed and checked into locals, with every refusal there, and
// only then are the globals rewritten. piece_value must already be set, because slot order and
// material depend on it. ply, hply, fifty, phase and the check records are not touched.
int setboard(const char *text) {
    scratch_square sq[64];
    int kings[2] = {0, 0}, others[2] = {0, 0};

    // Board field.
    int i = 0, counter = 0;
    // Ends at the first whitespace after index 0. Slashes and unknown characters are skipped, so
    // only the running counter places pieces: in "4k3" the 4 moves it to index 4, e8.
    for (; text[i] && !(i > 0 && space(text[i])); ++i) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            counter += ch - '0';
            continue;
        }
        uint8_t color;
        const int code = piececode(ch, color);
        if (code == EMPTY) continue;
        // Must come before the write, as counter indexes sq[64].
        if (counter >= 64) return refuse("more than 64 squares");
        sq[counter] = scratch_square{uint8_t(code), color};
        if (code == KING)
            ++kings[color];
        else
            ++others[color];
        ++counter;
    }
    // Trailing digits can pass 64 without placing a piece, which the test inside the loop does not
    // see.
    if (counter > 64) return refuse("more than 64 squares");
    if (!text[i] || !text[i + 1]) return refuse("no side to move");

    // Side to move.
    const int s = i + 1;
    int new_side = WHITE;
    if (text[s] == 'b')
        new_side = BLACK;
    else if (text[s] != 'w')
        printf("Bad color in FEN/EPD record.  Choosing white as default.\n");

    // Castling field, then the start of the en-passant field (-1 when the record ends first).
    int rights = 0, e = -1;
    // text[s] is known to be non-zero, so text[s + 1] is at worst the terminator; s + 2 is read
    // only when a separator stands there.
    if (text[s + 1]) {
        int c = s + 2;
        if (text[c] == '-') {
            if (text[c + 1]) e = c + 2;
        } else {
            for (; text[c] && !space(text[c]); ++c) {
                switch (text[c]) {
                case 'K': rights |= 1; break;
                case 'Q': rights |= 2; break;
                case 'k': rights |= 4; break;
                case 'q': rights |= 8; break;
                default:
                    printf("Non king/queen symbol (%c)=%d in castle rights.\n", text[c], text[c]);
                    break;
                }
            }
            if (text[c]) e = c + 1;
        }
    }

    // En-passant field.
    int ep_index = 0;
    // Index 0 can mean "none" because only ranks 3 and 6 are accepted: e6 gives 8 * 2 + 4 = 20. A
    // rank that does not fit the side to move is only reported here and dropped by the test on the
    // pawn below.
    if (e >= 0 && text[e] && text[e] != '-') {
        const char file = text[e], rank = text[e + 1];
        if ((rank == '3' && new_side == WHITE) || (rank == '6' && new_side == BLACK))
            printf("Bad en passant square\n");
        if (file < 'a' || file > 'h')
            printf("Bad en passant square\n");
        else if (rank == '3' || rank == '6')
            ep_index = 8 * ('8' - rank) + (file - 'a');
    }

    if (kings[WHITE] != 1)
        return refuse(kings[WHITE] ? "more than one white king" : "no white king");
    if (kings[BLACK] != 1)
        return refuse(kings[BLACK] ? "more than one black king" : "no black king");
    // The king takes slot 0 of a 16-entry list, which leaves 15 slots for the rest.
    if (others[WHITE] > 15) return refuse("more than 15 white pieces besides the king");
    if (others[BLACK] > 15) return refuse("more than 15 black pieces besides the king");

    // A right needs its king and rook at home, and an en-passant square needs the pawn that has
    // just passed over it; anything else could make a move pick up a piece that is not there.
    if (!holds(sq, E1, KING, WHITE)) rights &= ~3;
    if (!holds(sq, H1, ROOK, WHITE)) rights &= ~1;
    if (!holds(sq, A1, ROOK, WHITE)) rights &= ~2;
    if (!holds(sq, E8, KING, BLACK)) rights &= ~12;
    if (!holds(sq, H8, ROOK, BLACK)) rights &= ~4;
    if (!holds(sq, A8, ROOK, BLACK)) rights &= ~8;
    if (ep_index) {
        const int t = square_of[ep_index];
        // For e6 with White to move, t = 104: the black pawn must be on 120 (e5), and 104 and 88
        // (e7) must be empty.
        const int fwd = new_side == WHITE ? 16 : -16; // from the target toward the passed pawn
        const bool ok =
            holds(sq, t + fwd, new_side == WHITE ? BLACK_PAWN : WHITE_PAWN, new_side ^ 1) &&
            holds(sq, t, EMPTY, NEUTRAL) && holds(sq, t - fwd, EMPTY, NEUTRAL) &&
            rank_of(t) == (new_side == WHITE ? 6 : 3);
        if (!ok) ep_index = 0;
    }

    // Build the position.
    side = new_side;
    // No refusal can follow from here on, so the globals may be overwritten.
    xside = new_side ^ 1;
    for (int k = 0; k < 256; ++k)
        board[k] = on_board[k] ? cell{EMPTY, 16, NEUTRAL} : cell{OFFBOARD, 16, OFFBOARD};
    for (int k = 0; k < 64; ++k)
        if (sq[k].piece != EMPTY) board[square_of[k]] = cell{sq[k].piece, 16, sq[k].color};
    // The move generator skips dead entries, so stale squares in unused slots do no harm.
    for (auto &list : piece_list)
        for (auto &entry : list) entry.alive = 0;
    // Counting starts at 1 because slot 0 is reserved for the king, wherever the scan meets it.
    int used[2] = {1, 1};
    for (int k = 0; k < 64; ++k) {
        const int square = square_of[k];
        cell &x = board[square];
        if (x.piece == EMPTY) continue;
        const int slot = x.piece == KING ? 0 : used[x.color]++;
        piece_list[x.color][slot] = plist_entry{uint8_t(square), 1};
        x.slot = uint8_t(slot);
    }
    ep = uint8_t(ep_index ? square_of[ep_index] : 0);
    castle = uint8_t(rights);
    const int wk = file_of(piece_list[WHITE][0].square), bk = file_of(piece_list[BLACK][0].square);
    // Inferred from the king's file alone: e gives 0, f to h the short wing, a to d the long one.
    // Kings on g1 and c8 give 1 | 8 = 9.
    castled = uint8_t((wk == 4 ? 0 : wk > 4 ? 1 : 2) | (bk == 4 ? 0 : bk > 4 ? 4 : 8));

    for (int c = 0; c < 2; ++c) {
        plist_entry *list = piece_list[c];
        // Stable insertion sort of slots 1.. by descending piece value.
        for (int a = 2; a < used[c]; ++a) {
            const plist_entry moving = list[a];
            const int v = piece_value[board[moving.square].piece];
            int b = a;
            // The strict < keeps equal pieces in scan order from a8, and b > 1 keeps the king in
            // slot 0.
            for (; b > 1 && piece_value[board[list[b - 1].square].piece] < v; --b)
                list[b] = list[b - 1];
            list[b] = moving;
        }
        // The sort moved entries between slots, so each cell's slot is rewritten to match its list
        // entry.
        for (int k = 0; k < used[c]; ++k) board[list[k].square].slot = uint8_t(k);
        const uint8_t pawn_code = c == WHITE ? WHITE_PAWN : BLACK_PAWN;
        // 16 stands for a side without pawns.
        first_pawn[c] = 16;
        for (int k = 1; k < used[c]; ++k)
            if (board[list[k].square].piece == pawn_code) {
                first_pawn[c] = uint8_t(k);
                break;
            }
    }
    hash_key = fullkey();
    for (int c = 0; c < 2; ++c) {
        material[c] = 0;
        occupied[c] = pawns[c] = 0;
        piece_slots[c] = 0;
        for (auto &n : piece_count[c]) n = 0;
        const uint8_t pawn_code = c == WHITE ? WHITE_PAWN : BLACK_PAWN;
        // Runs after the sort because piece_slots records final slot numbers. King, queen and two
        // pawns give bits 0 and 1, so 3; the king counts in material too.
        for (int k = 0; k < used[c]; ++k) {
            const int square = piece_list[c][k].square, code = board[square].piece;
            ++piece_count[c][code];
            material[c] += piece_value[code];
            occupied[c] |= square_bit[square];
            if (code == pawn_code)
                pawns[c] |= square_bit[square];
            else
                piece_slots[c] |= uint16_t(1u << k);
        }
    }
    pawn_key = fullpawnkey();
    return 1;
}
