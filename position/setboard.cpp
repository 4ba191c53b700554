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

constexpr int SQUARES = 64, FILES = 8, CELLS = 256;
constexpr int MAX_OTHERS = 15;  // the piece lists have 16 slots, the king's first
constexpr int MAX_PAWNS = 8;    // one a file: more could only come from a set-up
constexpr uint8_t NO_SLOT = 16; // the slot of a cell that holds no piece
constexpr int ROW = 16;         // one row up or down the 16-wide board

// What the record says, before any of it reaches the position. The castling squares are
// standard chess's unless the record is read as Chess960's.
struct fen_fields {
    scratch_square sq[SQUARES];
    int kings[2] = {0, 0}, others[2] = {0, 0};
    int side = WHITE, rights = 0, ep_index = 0;
    bool chess960 = false;
    uint8_t king_home[2] = {E8, E1}; // by colour
    uint8_t rook_home[CASTLE_RIGHTS] = {H1, A1, H8, A8};
};

// Reads the board field into f and sets end to the character after it; false once refused.
bool readboard(const char *text, fen_fields &f, int &end) {
    int i = 0, counter = 0;
    for (; text[i] && !(i > 0 && space(text[i])); ++i) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            counter += ch - '0';
            continue;
        }
        uint8_t color;
        const int code = piececode(ch, color);
        if (code == EMPTY) continue;
        if (counter >= SQUARES) return refuse("more than 64 squares");
        f.sq[counter] = scratch_square{uint8_t(code), color};
        if (code == KING)
            ++f.kings[color];
        else
            ++f.others[color];
        ++counter;
    }
    end = i;
    if (counter > SQUARES) return refuse("more than 64 squares");
    return true;
}

int readside(char ch) {
    if (ch == 'b') return BLACK;
    if (ch != 'w') printf("Bad color in FEN/EPD record.  Choosing white as default.\n");
    return WHITE;
}

int rightofletter(char ch) {
    switch (ch) {
    case 'K': return CASTLE_WHITE_SHORT;
    case 'Q': return CASTLE_WHITE_LONG;
    case 'k': return CASTLE_BLACK_SHORT;
    case 'q': return CASTLE_BLACK_LONG;
    default: printf("Non king/queen symbol (%c)=%d in castle rights.\n", ch, ch); return 0;
    }
}

// The file of colour c's king on its first rank, -1 when it stands elsewhere.
int kingfile(const fen_fields &f, int c) {
    const int row = c == WHITE ? FILES - 1 : 0;
    for (int file = 0; file < FILES; ++file)
        if (f.sq[FILES * row + file].piece == KING && f.sq[FILES * row + file].color == c)
            return file;
    return -1;
}

// The file of colour c's outermost rook on its first rank toward file a (long_side) or file h
// from the king's file, -1 when there is none.
int outerrookfile(const fen_fields &f, int c, int king, bool long_side) {
    const int row = c == WHITE ? FILES - 1 : 0, step = long_side ? 1 : -1;
    for (int file = long_side ? 0 : FILES - 1; file != king; file += step)
        if (f.sq[FILES * row + file].piece == ROOK && f.sq[FILES * row + file].color == c)
            return file;
    return -1;
}

// One letter of Chess960's castling field into f: a rook's file (Shredder-FEN, X-FEN) or K/Q
// for the outermost rook of the wing (X-FEN), upper case for White. A right with no king on its
// first rank or no rook there is dropped, as in standard chess; false for a letter that is none
// of these or that names a second rook for a wing.
bool readrookletter(char ch, fen_fields &f) {
    const int c = isupper(static_cast<unsigned char>(ch)) ? WHITE : BLACK;
    const char letter = char(tolower(static_cast<unsigned char>(ch)));
    const bool named = letter >= 'a' && letter <= 'h';
    if (!named && letter != 'k' && letter != 'q') return false;
    const int king = kingfile(f, c);
    if (king < 0) return true;
    const int rook = named ? letter - 'a' : outerrookfile(f, c, king, letter == 'q');
    if (rook < 0 || rook == king) return true;
    const int r = castleright(c, rook < king);
    const int rank = c == WHITE ? 1 : 8;
    const uint8_t home = uint8_t(square_at(rook, rank));
    if ((f.rights & (1 << r)) && f.rook_home[r] != home) return false;
    f.rights |= 1 << r;
    f.rook_home[r] = home;
    f.king_home[c] = uint8_t(square_at(king, rank));
    return true;
}

constexpr int REFUSED_FIELD = -2;

// Reads the castling field after the side letter at s, letter by letter with take, which
// refuses the field by returning false; the start of the en-passant field, -1 when the record
// ends first, or REFUSED_FIELD.
template <class Take> int readcastling(const char *text, int s, Take take) {
    if (!text[s + 1]) return -1;
    int c = s + 2;
    if (text[c] == '-') return text[c + 1] ? c + 2 : -1;
    for (; text[c] && !space(text[c]); ++c)
        if (!take(text[c])) return REFUSED_FIELD;
    return text[c] ? c + 1 : -1;
}

// The en-passant field at e as a 64-square index, 0 for none.
int readep(const char *text, int e, int side_to_move) {
    if (e < 0 || !text[e] || text[e] == '-') return 0;
    const char file = text[e], rank = text[e + 1];
    if ((rank == '3' && side_to_move == WHITE) || (rank == '6' && side_to_move == BLACK))
        printf("Bad en passant square\n");
    if (file < 'a' || file > 'h') {
        printf("Bad en passant square\n");
        return 0;
    }
    if (rank == '3' || rank == '6') return FILES * ('8' - rank) + (file - 'a');
    return 0;
}

// One king a side and room in the piece lists for the rest.
bool countsfit(const fen_fields &f) {
    if (f.kings[WHITE] != 1)
        return refuse(f.kings[WHITE] ? "more than one white king" : "no white king");
    if (f.kings[BLACK] != 1)
        return refuse(f.kings[BLACK] ? "more than one black king" : "no black king");
    if (f.others[WHITE] > MAX_OTHERS) return refuse("more than 15 white pieces besides the king");
    if (f.others[BLACK] > MAX_OTHERS) return refuse("more than 15 black pieces besides the king");
    return true;
}

// Pawns only on the ranks a pawn can stand on, and no more of them than there are files.
bool pawnsfit(const fen_fields &f) {
    int count[2] = {0, 0};
    for (int k = 0; k < SQUARES; ++k) {
        const uint8_t piece = f.sq[k].piece;
        if (piece != WHITE_PAWN && piece != BLACK_PAWN) continue;
        const int row = k / FILES;
        if (row == 0 || row == FILES - 1) return refuse("a pawn on the first or last rank");
        ++count[f.sq[k].color];
    }
    if (count[WHITE] > MAX_PAWNS) return refuse("more than 8 white pawns");
    if (count[BLACK] > MAX_PAWNS) return refuse("more than 8 black pawns");
    return true;
}

// A right needs its king and rook at home, and an en-passant square needs the pawn that has
// just passed over it; anything else could make a move pick up a piece that is not there.
void dropunfounded(fen_fields &f) {
    const scratch_square *sq = f.sq;
    for (int r = 0; r < CASTLE_RIGHTS; ++r) {
        const int c = r < 2 ? WHITE : BLACK;
        if (!holds(sq, f.king_home[c], KING, c) || !holds(sq, f.rook_home[r], ROOK, c))
            f.rights &= ~(1 << r);
    }
    if (!f.ep_index) return;
    const int t = square_of[f.ep_index];
    const bool white = f.side == WHITE;
    const int fwd = white ? ROW : -ROW; // from the target toward the passed pawn
    const bool ok = holds(sq, t + fwd, white ? BLACK_PAWN : WHITE_PAWN, f.side ^ 1) &&
                    holds(sq, t, EMPTY, NEUTRAL) && holds(sq, t - fwd, EMPTY, NEUTRAL) &&
                    rank_of(t) == (white ? 6 : 3);
    if (!ok) f.ep_index = 0;
}

void placepieces(Position &pos, const scratch_square *sq) {
    for (int k = 0; k < CELLS; ++k)
        pos.board[k] =
            on_board[k] ? cell{EMPTY, NO_SLOT, NEUTRAL} : cell{OFFBOARD, NO_SLOT, OFFBOARD};
    for (int k = 0; k < SQUARES; ++k)
        if (sq[k].piece != EMPTY) pos.board[square_of[k]] = cell{sq[k].piece, NO_SLOT, sq[k].color};
}

// Fills the piece lists in board order, the king in slot 0; used[c] is one past c's last slot.
void listpieces(Position &pos, int used[2]) {
    for (auto &list : pos.piece_list)
        for (auto &entry : list) entry.alive = 0;
    used[BLACK] = used[WHITE] = 1;
    for (int k = 0; k < SQUARES; ++k) {
        const int square = square_of[k];
        cell &x = pos.board[square];
        if (x.piece == EMPTY) continue;
        const int slot = x.piece == KING ? 0 : used[x.color]++;
        pos.piece_list[x.color][slot] = plist_entry{uint8_t(square), 1};
        x.slot = uint8_t(slot);
    }
}

// The wings the kings stand on, as the bits of castled: a king that may still castle has not
// castled, and any other off the e-file has (in standard chess a right keeps its king on e1).
uint8_t castledwings(const Position &pos, int rights) {
    constexpr int e_file = file_of(E1);
    uint8_t wings = 0;
    for (int c = 0; c < 2; ++c) {
        const int file = file_of(pos.piece_list[c][0].square);
        const uint8_t own = c == WHITE ? CASTLE_WHITE : CASTLE_BLACK;
        if (file == e_file || (rights & own)) continue;
        wings |= own & (file > e_file ? CASTLE_WHITE_SHORT | CASTLE_BLACK_SHORT
                                      : CASTLE_WHITE_LONG | CASTLE_BLACK_LONG);
    }
    return wings;
}

// The castling squares of the record: what each castle needs empty, and the rights a move from
// or to each square leaves standing (a king's home takes both of its colour's, a rook's its own).
castling_rules castlingrules(const fen_fields &f) {
    castling_rules rules{};
    rules.chess960 = f.chess960;
    rules.king_home = {f.king_home[0], f.king_home[1]};
    rules.kept.fill(CASTLE_WHITE | CASTLE_BLACK);
    for (int c = 0; c < 2; ++c)
        rules.kept[f.king_home[c]] &= uint8_t(c == WHITE ? CASTLE_BLACK : CASTLE_WHITE);
    for (int r = 0; r < CASTLE_RIGHTS; ++r) {
        const int king = f.king_home[r < 2 ? WHITE : BLACK], rook = f.rook_home[r];
        const int king_to = castle_king_to[r], rook_to = castle_rook_to[r];
        const uint64_t crossed = between[king][king_to] | square_bit[king_to] |
                                 between[rook][rook_to] | square_bit[rook_to];
        rules.clear[r] = crossed & ~(square_bit[king] | square_bit[rook]);
        rules.rook_home[r] = uint8_t(rook);
        rules.word_to[r] = uint8_t(f.chess960 ? rook : king_to);
        rules.kept[rook] &= uint8_t(~(1u << r));
    }
    return rules;
}

// Orders c's slots 1.. by descending piece value (stably) and finds its first pawn.
void sortlist(Position &pos, int c, int used) {
    plist_entry *list = pos.piece_list[c];
    for (int a = 2; a < used; ++a) {
        const plist_entry moving = list[a];
        const int v = piece_value[pos.board[moving.square].piece];
        int b = a;
        for (; b > 1 && piece_value[pos.board[list[b - 1].square].piece] < v; --b)
            list[b] = list[b - 1];
        list[b] = moving;
    }
    for (int k = 0; k < used; ++k) pos.board[list[k].square].slot = uint8_t(k);
    const uint8_t pawn_code = c == WHITE ? WHITE_PAWN : BLACK_PAWN;
    pos.first_pawn[c] = NO_SLOT;
    for (int k = 1; k < used; ++k)
        if (pos.board[list[k].square].piece == pawn_code) {
            pos.first_pawn[c] = uint8_t(k);
            break;
        }
}

// Material, counts, occupancy, pawn sets and attacking slots of c, from its list.
void countpieces(Position &pos, int c, int used) {
    pos.material[c] = 0;
    pos.occupied[c] = pos.pawns[c] = 0;
    pos.piece_slots[c] = 0;
    for (auto &n : pos.piece_count[c]) n = 0;
    const uint8_t pawn_code = c == WHITE ? WHITE_PAWN : BLACK_PAWN;
    for (int k = 0; k < used; ++k) {
        const int square = pos.piece_list[c][k].square, code = pos.board[square].piece;
        ++pos.piece_count[c][code];
        pos.material[c] += piece_value[code];
        pos.occupied[c] |= square_bit[square];
        if (code == pawn_code)
            pos.pawns[c] |= square_bit[square];
        else
            pos.piece_slots[c] |= uint16_t(1u << k);
    }
}

// Reads the record into f, printing what it refuses or repairs; false once refused.
bool readfen(const char *text, fen_fields &f) {
    int i = 0;
    if (!readboard(text, f, i)) return false;
    if (!text[i] || !text[i + 1]) return refuse("no side to move");
    const int s = i + 1;
    f.side = readside(text[s]);
    const int e = f.chess960 ? readcastling(text, s, [&](char ch) { return readrookletter(ch, f); })
                             : readcastling(text, s, [&](char ch) {
                                   f.rights |= rightofletter(ch);
                                   return true;
                               });
    if (e == REFUSED_FIELD) return refuse("bad castling field");
    f.ep_index = readep(text, e, f.side);
    if (!countsfit(f)) return false;
    dropunfounded(f);
    return true;
}

// The position the record describes, placed on the board.
void placeposition(Position &pos, const fen_fields &f) {
    pos.side = f.side;
    pos.xside = f.side ^ 1;
    placepieces(pos, f.sq);
    int used[2];
    listpieces(pos, used);
    pos.ep = uint8_t(f.ep_index ? square_of[f.ep_index] : 0);
    pos.castle = uint8_t(f.rights);
    pos.castle_rules = castlingrules(f);
    pos.castled = castledwings(pos, f.rights);
    for (int c = 0; c < 2; ++c) sortlist(pos, c, used[c]);
    pos.hash_key = fullkey(pos);
    for (int c = 0; c < 2; ++c) countpieces(pos, c, used[c]);
    pos.pawn_key = fullpawnkey(pos);
}

} // namespace

int setboard(Position &pos, const char *text, bool chess960) {
    fen_fields f;
    f.chess960 = chess960;
    if (!readfen(text, f)) return 0;
    placeposition(pos, f);
    return 1;
}

int setgameboard(Position &pos, const char *text, bool chess960) {
    fen_fields f;
    f.chess960 = chess960;
    if (!readfen(text, f) || !pawnsfit(f)) return 0;
    // Whether the side not to move stands in check is the attack test's to say, which reads the
    // placed position; a refusal puts the previous one back (placing changes only the state).
    const position_state before = pos;
    placeposition(pos, f);
    if (attacked(pos, pos.piece_list[pos.xside][0].square, pos.side)) {
        static_cast<position_state &>(pos) = before;
        return refuse("the side not to move is in check");
    }
    return 1;
}

// In X-FEN a right's letter is K or Q when its rook is the outermost of its wing, the rook's
// file otherwise.
static bool outermostrook(const Position &pos, int r) {
    const int rook = pos.castle_rules.rook_home[r], step = r & 1 ? -1 : 1;
    const uint8_t color = r < 2 ? WHITE : BLACK;
    for (int sq = rook + step; on_board[sq]; sq += step)
        if (pos.board[sq].piece == ROOK && pos.board[sq].color == color) return false;
    return true;
}

const char *castlingfield(const Position &pos) {
    static char field[CASTLE_RIGHTS + 1];
    int n = 0;
    for (int r = 0; r < CASTLE_RIGHTS; ++r) {
        if (!(pos.castle & (1 << r))) continue;
        char letter = r & 1 ? 'q' : 'k';
        if (pos.castle_rules.chess960 && !outermostrook(pos, r))
            letter = char('a' + file_of(pos.castle_rules.rook_home[r]));
        field[n++] = r < 2 ? char(toupper(letter)) : letter;
    }
    if (n == 0) field[n++] = '-';
    field[n] = '\0';
    return field;
}
