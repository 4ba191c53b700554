// Packing a FEN into the trainer's compact record, and the feature indices of a record.
#include "tools/train/features.h"

#include <bit>
#include <cstring>

namespace train {

namespace {

// The network's colour * 6 + type of a FEN piece letter, or -1.
int piececode(char letter) {
    static const char letters[] = "PNBRQKpnbrqk";
    const char *at = letter ? strchr(letters, letter) : nullptr;
    return at ? int(at - letters) : -1;
}

// The squares and piece codes of a placement, in FEN order (rank 8 first); false when malformed.
bool readplacement(const char **text, uint8_t (&codes)[SQUARES], uint64_t *occupied) {
    const char *p = *text;
    *occupied = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        for (; *p && *p != '/' && *p != ' '; ++p) {
            if (*p >= '1' && *p <= '8') {
                file += *p - '0';
                continue;
            }
            const int code = piececode(*p);
            if (code < 0 || file > 7) return false;
            codes[rank * 8 + file] = uint8_t(code);
            *occupied |= 1ull << (rank * 8 + file);
            ++file;
        }
        if (file != 8 || (rank > 0 && *p++ != '/')) return false;
    }
    *text = p;
    return true;
}

} // namespace

bool packfen(const char *fen, packed_position *out) {
    uint8_t codes[SQUARES] = {};
    uint64_t occupied;
    if (!readplacement(&fen, codes, &occupied) || std::popcount(occupied) > MAX_PIECES)
        return false;
    while (*fen == ' ') ++fen;
    if ((*fen != 'w' && *fen != 'b') || (fen[1] && fen[1] != ' ')) return false;
    *out = packed_position{};
    out->occupied = occupied;
    out->stm = *fen == 'w' ? NET_WHITE : NET_BLACK;
    int n = 0;
    for (uint64_t b = occupied; b; b &= b - 1, ++n)
        out->pieces[size_t(n / 2)] |= uint8_t(codes[std::countr_zero(b)] << (4 * (n % 2)));
    return true;
}

void features(const packed_position &pos, feature_set *out) {
    int n = 0;
    for (uint64_t b = pos.occupied; b; b &= b - 1, ++n) {
        const int s = std::countr_zero(b);
        const int code = (pos.pieces[size_t(n / 2)] >> (4 * (n % 2))) & 15;
        const int c = code / PIECE_TYPES, t = code % PIECE_TYPES;
        out->index[NET_WHITE][size_t(n)] = uint16_t(featureindex(NET_WHITE, c, t, s));
        out->index[NET_BLACK][size_t(n)] = uint16_t(featureindex(NET_BLACK, c, t, s));
    }
    out->count = n;
}

} // namespace train
