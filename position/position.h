// The Position and what works on one (board, lists, game, keys, moves), with the masks and rules.
//
// Squares live on a 16x16 board, square = 16 * row + col; the playing squares have rows 4..11
// (rank 8..1) and cols 4..11 (file a..h), so a8 = 68, h1 = 187, and -16 is a step toward rank 8.
// The four-square border lets every knight jump or king step from a playing square read a cell.
//
//   cell        { piece, slot, color, 0 }   4 bytes; empty = {EMPTY, 16, NEUTRAL}
//   plist_entry { square, alive }           2 bytes; slot 0 of each list is the king
//   move word   bits 0-7 from | 8-15 to | 16-23 flags | 24-31 to_piece      (0 = no move)
//   bitboard    bit 63 - sq64(square): h1 = bit 0, a8 = bit 63
#pragma once

#include <array>
#include <cstdint>

#include "core/searcher.h"

struct Position; // drawn at the end of this header

// ---- sizes -----------------------------------------------------------------------------------
constexpr int MAX_PLY = 128;
// A legal game may run to this many plies; beyond it a move is refused, so that the game plus
// a search line (at most MAX_PLY) always fits in game_history.
constexpr int MAX_GAME_PLY = 2048;
constexpr int HIST_SIZE = MAX_GAME_PLY + MAX_PLY + 8;
// No position with at most 15 pieces and a king per side has more than 417 pseudo-legal moves
// (15 queens of 27 moves, 8 king steps, 2 castles, 2 en-passant captures); 512 per ply and one
// spare ply make the stack impossible to overrun.
constexpr int MOVES_PER_PLY = 512;
constexpr int MOVE_STACK_SIZE = (MAX_PLY + 1) * MOVES_PER_PLY;

// ---- piece and colour codes --------------------------------------------------------------------
constexpr uint8_t EMPTY = 0, WHITE_PAWN = 1, BLACK_PAWN = 2, KNIGHT = 3, BISHOP = 4, ROOK = 5,
                  QUEEN = 6, KING = 7, OFFBOARD = 255;
constexpr int BLACK = 0, WHITE = 1, NEUTRAL = 2;

// ---- move flags ---------------------------------------------------------------------------------
constexpr uint8_t MF_CAPTURE = 0x01, MF_CASTLE_SHORT = 0x02, MF_CASTLE_LONG = 0x04,
                  MF_ENPASSANT = 0x08, MF_DOUBLE = 0x10, MF_PAWN = 0x20, MF_PROMOTE = 0x40,
                  MF_KING = 0x80;

// Every flag combination the generator writes and validmove accepts: quiet and capturing piece
// moves, the two castles, pawn steps, double steps, captures, en-passant captures, promotions
// with and without capture, and king steps with and without capture.
inline constexpr std::array<uint8_t, 12> generated_flags = {0x00, 0x01, 0x02, 0x04, 0x20, 0x30,
                                                            0x21, 0x29, 0x60, 0x61, 0x80, 0x81};

using move = uint32_t;

constexpr move makemoveword(int from, int to, int flags, int to_piece) {
    return uint32_t(from) | uint32_t(to) << 8 | uint32_t(flags) << 16 | uint32_t(to_piece) << 24;
}
constexpr int move_from(move m) {
    return m & 0xFF;
}
constexpr int move_to(move m) {
    return (m >> 8) & 0xFF;
}
constexpr int move_flags(move m) {
    return (m >> 16) & 0xFF;
}
constexpr int move_piece(move m) {
    return m >> 24;
}

// ---- named squares
// -------------------------------------------------------------------------------
constexpr int square_at(int file, int rank) {
    return 16 * (12 - rank) + 4 + file;
} // file a = 0
constexpr int A8 = 68, B8 = 69, C8 = 70, D8 = 71, E8 = 72, F8 = 73, G8 = 74, H8 = 75;
constexpr int A1 = 180, B1 = 181, C1 = 182, D1 = 183, E1 = 184, F1 = 185, G1 = 186, H1 = 187;
constexpr int file_of(int sq) {
    return (sq & 15) - 4;
} // 0 = a .. 7 = h
constexpr int rank_of(int sq) {
    return 12 - (sq >> 4);
} // 1..8
constexpr int row_of(int sq) {
    return sq >> 4;
}

// ---- square numbering tables (compile time) ----------------------------------------------------
struct square_tables {
    std::array<int32_t, 256> sq64{};
    std::array<int32_t, 64> square_of{};
    std::array<uint8_t, 256> on_board{};
};
constexpr square_tables make_square_tables() {
    square_tables t{};
    for (int k = 0; k < 64; ++k) {
        int sq = 16 * (4 + k / 8) + 4 + k % 8;
        t.square_of[k] = sq;
        t.sq64[sq] = k;
        t.on_board[sq] = 1;
    }
    return t;
}
inline constexpr square_tables squares = make_square_tables();
inline constexpr const std::array<int32_t, 256> &sq64 = squares.sq64;
inline constexpr const std::array<int32_t, 64> &square_of = squares.square_of;
inline constexpr const std::array<uint8_t, 256> &on_board = squares.on_board;

// ---- board and game state -----------------------------------------------------------------------
// Four bytes with the spare one, so that a square's cell is one aligned word: a cell is read by
// a scaled index and written by one store.
struct alignas(4) cell {
    uint8_t piece;
    uint8_t slot;
    uint8_t color;
    uint8_t spare = 0;
};
struct plist_entry {
    uint8_t square;
    uint8_t alive;
};

// The bits of `castle` (rights) and `castled` (the wings the kings went to).
constexpr uint8_t CASTLE_WHITE_SHORT = 1, CASTLE_WHITE_LONG = 2, CASTLE_BLACK_SHORT = 4,
                  CASTLE_BLACK_LONG = 8;
constexpr uint8_t CASTLE_WHITE = CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG,
                  CASTLE_BLACK = CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG;

// ---- castling -----------------------------------------------------------------------------------
// Right r (0 K, 1 Q, 2 k, 3 q) is the bit 1 << r of castle. A castle word, flagged MF_CASTLE_SHORT
// or MF_CASTLE_LONG, is a move from the king's home; its king lands on the g or c file and its
// rook on the f or d file. Standard chess starts king and rooks on the e, a and h files, and the
// word's target is the king's (e1g1). Chess960 starts them on any files, so that the king may
// stay where it stands or land on its rook's home and the rook on the king's; its word's target
// is the rook's home, the king taking its own rook (e1h1) as UCI writes it, and make and unmake
// lift both pieces before they place either.
constexpr int CASTLE_RIGHTS = 4;
constexpr int castleright(int color, bool long_side) {
    return (color == WHITE ? 0 : 2) + long_side;
}
inline constexpr std::array<uint8_t, CASTLE_RIGHTS> castle_king_to = {G1, C1, G8, C8};
inline constexpr std::array<uint8_t, CASTLE_RIGHTS> castle_rook_to = {F1, D1, F8, D8};

// Where the castles of the position start and what they need, set with the position and left
// alone by moves.
struct castling_rules {
    std::array<uint64_t, CASTLE_RIGHTS>
        clear; // the squares that must be empty, king and rook aside
    std::array<uint8_t, CASTLE_RIGHTS> rook_home; // the rook's start square
    std::array<uint8_t, CASTLE_RIGHTS> word_to;   // the castle word's target
    std::array<uint8_t, 2> king_home;             // by colour
    std::array<uint8_t, 256> kept; // by square: the rights a move from or to it leaves standing
    bool chess960;                 // Chess960's words and rules; the castling field names the rooks
};

// The right a castle word stands for, by its flag and the rank of its king's home.
constexpr int castlerightof(move m) {
    return castleright(rank_of(move_from(m)) == 1 ? WHITE : BLACK,
                       (move_flags(m) & MF_CASTLE_LONG) != 0);
}
// The square the moving piece of m lands on: its target, but the king's for a castle.
inline int landing(move m) {
    return move_flags(m) & (MF_CASTLE_SHORT | MF_CASTLE_LONG) ? castle_king_to[castlerightof(m)]
                                                              : move_to(m);
}

// The bitboard bits of files a and h.
constexpr uint64_t FILE_A = 0x8080808080808080ull, FILE_H = 0x0101010101010101ull;
// The squares colour C's pawns own attack toward file a and toward file h, on occupied squares
// (all squares with occ = ~0).
template <int C> [[gnu::always_inline]] inline uint64_t pawnsfilea(uint64_t own, uint64_t occ) {
    return (C == WHITE ? own << 9 : own >> 7) & ~FILE_H & occ;
}
template <int C> [[gnu::always_inline]] inline uint64_t pawnsfileh(uint64_t own, uint64_t occ) {
    return (C == WHITE ? own << 7 : own >> 9) & ~FILE_A & occ;
}
// Every square that colour C's pawns on the squares of set attack, occupied or not.
template <int C> [[gnu::always_inline]] inline uint64_t pawnattacks(uint64_t set) {
    return pawnsfilea<C>(set, ~0ull) | pawnsfileh<C>(set, ~0ull);
}
extern int32_t piece_value[8];

// Sets piece_value from the configured values {0, pawn, pawn, knight, bishop, rook, queen, 2000}.
void setpiecevalues(int pawn, int knight, int bishop, int rook, int queen);

// Computes phase[] from piece_count: each side's phase measures the enemy army (0..7).
void computephase(Position &pos);

// ---- Zobrist keys
// ---------------------------------------------------------------------------------
extern uint64_t zobrist[2][8][64];
extern uint64_t zobrist_ep[64];
extern uint64_t zobrist_castle[16];
extern uint64_t zobrist_side;
// The same keys indexed by board square (0 outside the board), for the per-move updates.
extern uint64_t zobrist_sq[2][8][256];
extern uint64_t zobrist_ep_sq[256];

// Loads zobrist.dat from the working directory; without one, the built-in keys. A file that is
// not regular, cannot be read or holds keys that are not all distinct and non-zero is left
// alone, and the built-in keys are used, with a line that says why. Writes no file.
void initkeys();
// 1 when path exists and is not a regular file (a directory, a FIFO, a device).
int notregularfile(const char *path);
// One key from five rand() values.
uint64_t makekey();
// Copies the en-passant, castling and side keys out of zobrist[][][].
void copykeys();
// The keys of the shipped zobrist.dat, built in: the same on every machine, with no file.
void builtinkeys();
// Keys made in memory from srand(seed), with no file: for tools and tests whose counts do not
// depend on the keys.
void seededkeys(unsigned seed);
// The key of pos, computed from scratch.
uint64_t fullkey(const Position &pos);
// pawn_key computed from scratch.
uint64_t fullpawnkey(const Position &pos);

// ---- precomputed masks
// ----------------------------------------------------------------------------
extern uint8_t bit_count[256];
extern uint64_t square_bit[256];
extern uint64_t between[256][256];
extern uint64_t ray[256][8]; // directions -16, +16, +1, -1, -15, -17, +17, +15
extern uint64_t adjacent_files[256];
extern uint64_t support_mask[2][256];
extern uint64_t passed_mask[2][256];
extern uint64_t file_mask[256];
extern uint64_t rank_mask[256];
extern uint64_t strong_square_mask[2][256];
// The squares from which some piece's vector reaches the square on an empty board: its
// lines and its knight jumps. A piece elsewhere can neither attack it nor pin toward it.
extern uint64_t vector_reach[256];

// Builds every table above (bit counts first); runs once at start-up.
void inittables();

// ---- attack tables (compile time)
// ------------------------------------------------------------------
inline constexpr std::array<uint8_t, 8> piece_bit = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};
// The piece bits of the codes that attack along a diagonal or along a rank or file.
constexpr uint8_t diagonal_bits = piece_bit[BISHOP] | piece_bit[QUEEN];
constexpr uint8_t straight_bits = piece_bit[ROOK] | piece_bit[QUEEN];
struct vector_tables {
    std::array<uint8_t, 256> attack_vector{};
    std::array<int, 256> step_toward{};
};
constexpr vector_tables make_vector_tables() {
    vector_tables t{};
    for (int r = -7; r <= 7; ++r)
        for (int f = -7; f <= 7; ++f) {
            if (r == 0 && f == 0) continue;
            int d = 16 * r + f, i = d + 128;
            int ar = r < 0 ? -r : r, af = f < 0 ? -f : f;
            if (r == 0 || f == 0) {
                t.attack_vector[i] = 0x30;
                t.step_toward[i] = r != 0 ? 16 * ((r > 0) - (r < 0)) : (f > 0) - (f < 0);
            } else if (ar == af) {
                t.attack_vector[i] = 0x28;
                t.step_toward[i] = 16 * ((r > 0) - (r < 0)) + ((f > 0) - (f < 0));
            }
            if (ar <= 1 && af <= 1) t.attack_vector[i] |= 0x40;
            if ((ar == 1 && af == 2) || (ar == 2 && af == 1)) t.attack_vector[i] = 0x04;
        }
    return t;
}
inline constexpr vector_tables vectors = make_vector_tables();
inline constexpr const std::array<uint8_t, 256> &attack_vector = vectors.attack_vector;
inline constexpr const std::array<int, 256> &step_toward = vectors.step_toward;

// ---- check records
// -------------------------------------------------------------------------------

// 1 if square sq is attacked by a piece of colour color.
int attacked(const Position &pos, int sq, int color);
// The same with the sliders' lines read on the occupancy all instead of the board's, so that a
// king's step can be tested with the king lifted off; color must be WHITE or BLACK.
int attackedthrough(const Position &pos, int sq, int color, uint64_t all);
// Every square (as a bitboard) that a piece or pawn of color attacks, as attacked() counts.
uint64_t attacksof(const Position &pos, int color);
// Records in_check[side][ply] and x_attacks[ply] for the king of the side to move.
void checkcondition(Position &pos);
// What keeps the king of the side to move safe from a move of another piece: it must end on
// an evasion square (all squares when not in check) and, when pinned, on its pin line.
struct king_guard {
    uint64_t evasion;
    uint64_t pinned;
};
// The guard of the king of the side to move in pos.
king_guard kingguard(const Position &pos);

// ---- move stack
// -----------------------------------------------------------------------------------
struct move_entry {
    move m;
    int32_t score;
};
inline constexpr std::array<int, 8> victim_rank = {0, 1, 1, 3, 3, 5, 9, 0};

// Appends every pseudo-legal move of side at ply.
void genmoves(Position &pos);
// The number of legal moves of side at ply, counted without writing them to the move stack;
// checkcondition() must have run at this ply.
uint64_t countlegalmoves(Position &pos);
// The legal moves of the side to move at ply 0, in generation order, written to out; returns
// their number.
int legalmoves(Position &pos, move out[MOVES_PER_PLY]);
// Appends the captures, queen promotions and en-passant captures of side at ply.
void gencaptures(Position &pos);

// ---- making moves
// --------------------------------------------------------------------------------- One record per
// move made. The captured-piece fields are written for captures only, and material and pawns for
// captures and pawn moves only: the moves that change them.
struct hist_rec {
    uint64_t hash;
    uint64_t pawn_key;
    uint64_t occupied[2];
    uint64_t pawns[2];
    uint32_t move;
    uint8_t moved_piece;
    uint8_t cap_square;
    uint8_t cap_piece;
    uint8_t cap_slot;
    uint8_t cap_color;
    uint16_t piece_slots; // the capture's victim side's, for captures only
    uint8_t castle;
    uint8_t castled;
    uint8_t ep;
    int32_t fifty;
    int32_t material[2];
};
// Plays m; 1 if made, 0 if refused (the position is then unchanged). checkcondition() must
// have run at this ply.
int makemove(Position &pos, move m);
// Takes back the last move made.
void unmakemove(Position &pos);
// Passes the move: side, key and en-passant square change as after a real move, and the game
// record holds move 0. unmakenull() takes it back.
void makenull(Position &pos);
void unmakenull(Position &pos);
// 1 if m is pseudo-legal in pos; changes nothing.
int validmove(const Position &pos, move m);

// ---- set-up and display
// --------------------------------------------------------------------------- Replaces the position
// by a FEN/EPD record. Returns 1 when set up; a record that would leave the position unsafe (no
// king, too many pieces or squares, missing side) is refused with an error line, returns 0 and
// leaves the previous position in place. With chess960 the castling field names the rooks as
// Shredder-FEN (their files, HAha) or X-FEN (KQkq for the outermost rook of a wing, the file
// for another) writes them, the king on any file of its first rank, and a field with anything
// else is refused; without, it is read as standard chess reads it.
int setboard(Position &pos, const char *text, bool chess960 = false);
// As setboard, for a position a game is to go on from: it also refuses, in the same way, what
// no game can reach (a pawn on the first or last rank, more than eight pawns a side, the side
// not to move in check). Fixtures and tools that study odd positions use setboard.
int setgameboard(Position &pos, const char *text, bool chess960 = false);
// The castling field of pos as FEN writes it, "-" for no right: KQkq, or in
// Chess960 X-FEN's letters, the rook's file where K or Q would name another rook.
const char *castlingfield(const Position &pos);
// The position every game starts from.
inline constexpr char STARTING_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void printboard(const Position &pos);
void printbitboards(const Position &pos);

// 1 if the invariants between cells, lists and summaries hold (for tests and debugging).
int positionconsistent(const Position &pos);

// ---- move text
// ---------------------------------------------------------------------------------
// Coordinate text of m (e2e4, e7e8q) in a buffer overwritten by every call: a castle is the
// king's move (e1g1), or in Chess960 the king taking its own rook (e1h1), as UCI writes them.
const char *movetext(move m);
// 1 when the word at the start of line (up to a blank or its end) has a coordinate move's form:
// two squares and perhaps a promotion letter (n, b, r, q), nothing more.
int moveword(const char *line);
// The generated move at ply 0 whose text is exactly the line's first word, or 0.
move parsemove(Position &pos, const char *line);

// ---- the position ----------------------------------------------------------------------------
// The board, lists, summaries and keys: what a copy of a position at its root takes besides its
// game so far.
struct position_state {
    cell board[256];
    plist_entry piece_list[2][16];
    int32_t side, xside;
    uint8_t ep;      // en-passant target square, 0 = none
    uint8_t castle;  // rights: 1 K, 2 Q, 4 k, 8 q
    uint8_t castled; // wings the kings went to, same bit values
    uint8_t first_pawn[2];
    castling_rules castle_rules;
    uint64_t hash_key;
    // Key of the two pawn sets alone (the pawn terms of hash_key), for the pawn-structure cache.
    uint64_t pawn_key;
    // Per colour, bit k set when slot k is alive and holds a piece that attacks along the
    // vectors (king, knight, bishop, rook, queen): what the attack tests walk, in slot order.
    uint16_t piece_slots[2];
    uint64_t occupied[2];
    uint64_t pawns[2];
    int32_t material[2];
    int8_t piece_count[2][8];
    int8_t phase[2];
    int32_t ply, hply, fifty;
};
// Everything a search changes as it walks the tree: the state, the check records and move lists
// of each ply, and the game so far (for repetitions). Each searcher has its own.
struct Position : position_state {
    int in_check[2][MAX_PLY + 1];
    int x_attacks[MAX_PLY + 1];
    move_entry move_stack[MOVE_STACK_SIZE];
    int first_move[MAX_PLY + 2];
    hist_rec game_history[HIST_SIZE];
};

// Sets to at ply 0 of from's position and game, for a search of it on another thread: the move
// lists and the records of plies beyond the root are not copied.
void copyposition(Position &to, const Position &from);
