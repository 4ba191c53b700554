// The configuration variables and the option.ini reader: sections, key lines, comments.
#include "shell/config.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace cfg {
// Keeps the settings as plain globals and fills them from sectioned "key = value" text. The
// option_keys table ties each section and key name to a variable and its width, and both
// resetoptions() and readoptions() work through it. For each section in turn, readoptions() lets
// findsection() place the file just after the header, then takes pairs from nextoption() until the
// next header or the end. The parsing functions share static buffers, so only one read can be in
// progress, and a returned key or value lasts until the next call.
uint8_t verbose, use_transposition, show_only_pv, thinking_on_opponent_time, use_evaluation_cache;
int32_t transposition_tables_size, evaluation_cache_size;
int32_t pawn_cache_size;
int32_t aspiration_window, pessimistic_depth, futility_margin, ext_futility_margin;
uint8_t do_futility_pruning, do_beta_pruning;
uint8_t mate_distance_in_table, null_move, late_move_reduction, see_ordering, quiesce_see_pruning,
    internal_iterative_reduction;
int32_t null_move_reduction, null_move_depth_divisor, null_move_verify_depth, null_move_min_pieces,
    lmr_base, lmr_divisor, reverse_futility_margin, late_move_pruning, aspiration_widening,
    futility_move_margin, razoring_margin;
uint8_t history_malus, lmr_pv_less, quiesce_evasions, history_gravity, pvs_after_first,
    continuation_history, improving, tt_one_slot, quiesce_table;
int32_t lmr_history, null_move_eval_divisor, history_pruning, singular_extension, see_pruning;
int32_t pawn, knight, bishop, rook, queen, opening_phase, ending_phase, castling, castle_impossible,
    doubled_pawn, isolated_pawn, backward_pawn, passed_pawn, weakness_degree, double_bishop,
    blocked_passed_pawn, tandem, outpost, knight_bad_mobility, bishop_bad_mobility, superprotection,
    bad_knight, bad_bishop, pawn_in_center, piece_on_strong_square, piece_on_open_file,
    piece_on_half_open_file, hanging_pawns, pawn_majority, weak_square_of_one_color,
    queen_vs_bad_king, center_control, mobility_knight, mobility_bishop, mobility_rook,
    mobility_queen, king_attack, passed_pawn_advance, passed_pawn_free, passed_pawn_king, tempo,
    threat_by_pawn, threat_hanging, threat_by_minor, king_shield, king_open_file,
    piece_square_tables, development_phase, mobility_tables, king_attack_tables, threat_tables,
    passer_tables, pawn_tables, shelter_tables, check_tables;
int32_t move_overhead;
uint8_t time_manager;
int32_t time_start_percent;
} // namespace cfg

// The name becomes both the key text and the variable, so renaming a variable renames its key in
// the file. The last number must match the variable's type, since it selects the pointer type used
// for writing.
#define SWITCH(sec, name)                                                                          \
    { sec, #name, &cfg::name, 8 }
#define NUMBER(sec, name)                                                                          \
    { sec, #name, &cfg::name, 32 }

// Names here must be lower case, because nextoption() lowers the key it read before the exact
// comparison. Sections must be spelled as in readoptions(). A new key needs an entry here and an
// OPTION_KEY_COUNT that matches.
const option_key option_keys[OPTION_KEY_COUNT] = {
    SWITCH("General", verbose),
    SWITCH("General", use_transposition),
    SWITCH("General", show_only_pv),
    SWITCH("General", thinking_on_opponent_time),
    NUMBER("General", transposition_tables_size),
    SWITCH("General", use_evaluation_cache),
    NUMBER("General", evaluation_cache_size),
    NUMBER("General", pawn_cache_size),
    NUMBER("General", move_overhead),
    NUMBER("Search", aspiration_window),
    NUMBER("Search", pessimistic_depth),
    SWITCH("Search", do_futility_pruning),
    NUMBER("Search", futility_margin),
    NUMBER("Search", ext_futility_margin),
    SWITCH("Search", do_beta_pruning),
    SWITCH("Search", time_manager),
    NUMBER("Search", time_start_percent),
    SWITCH("Search", mate_distance_in_table),
    SWITCH("Search", null_move),
    NUMBER("Search", null_move_reduction),
    NUMBER("Search", null_move_depth_divisor),
    NUMBER("Search", null_move_verify_depth),
    NUMBER("Search", null_move_min_pieces),
    SWITCH("Search", late_move_reduction),
    NUMBER("Search", lmr_base),
    NUMBER("Search", lmr_divisor),
    SWITCH("Search", see_ordering),
    SWITCH("Search", quiesce_see_pruning),
    NUMBER("Search", reverse_futility_margin),
    NUMBER("Search", late_move_pruning),
    SWITCH("Search", internal_iterative_reduction),
    NUMBER("Search", aspiration_widening),
    NUMBER("Search", futility_move_margin),
    NUMBER("Search", razoring_margin),
    SWITCH("Search", history_malus),
    SWITCH("Search", lmr_pv_less),
    SWITCH("Search", quiesce_evasions),
    SWITCH("Search", history_gravity),
    SWITCH("Search", pvs_after_first),
    SWITCH("Search", continuation_history),
    NUMBER("Search", lmr_history),
    SWITCH("Search", improving),
    SWITCH("Search", tt_one_slot),
    NUMBER("Search", null_move_eval_divisor),
    NUMBER("Search", history_pruning),
    NUMBER("Search", singular_extension),
    SWITCH("Search", quiesce_table),
    NUMBER("Search", see_pruning),
    NUMBER("Evaluation", pawn),
    NUMBER("Evaluation", knight),
    NUMBER("Evaluation", bishop),
    NUMBER("Evaluation", rook),
    NUMBER("Evaluation", queen),
    NUMBER("Evaluation", opening_phase),
    NUMBER("Evaluation", ending_phase),
    NUMBER("Evaluation", castling),
    NUMBER("Evaluation", castle_impossible),
    NUMBER("Evaluation", doubled_pawn),
    NUMBER("Evaluation", isolated_pawn),
    NUMBER("Evaluation", backward_pawn),
    NUMBER("Evaluation", passed_pawn),
    NUMBER("Evaluation", weakness_degree),
    NUMBER("Evaluation", double_bishop),
    NUMBER("Evaluation", blocked_passed_pawn),
    NUMBER("Evaluation", tandem),
    NUMBER("Evaluation", outpost),
    NUMBER("Evaluation", knight_bad_mobility),
    NUMBER("Evaluation", bishop_bad_mobility),
    NUMBER("Evaluation", superprotection),
    NUMBER("Evaluation", bad_knight),
    NUMBER("Evaluation", bad_bishop),
    NUMBER("Evaluation", pawn_in_center),
    NUMBER("Evaluation", piece_on_strong_square),
    NUMBER("Evaluation", piece_on_open_file),
    NUMBER("Evaluation", piece_on_half_open_file),
    NUMBER("Evaluation", hanging_pawns),
    NUMBER("Evaluation", pawn_majority),
    NUMBER("Evaluation", weak_square_of_one_color),
    NUMBER("Evaluation", queen_vs_bad_king),
    NUMBER("Evaluation", center_control),
    NUMBER("Evaluation", mobility_knight),
    NUMBER("Evaluation", mobility_bishop),
    NUMBER("Evaluation", mobility_rook),
    NUMBER("Evaluation", mobility_queen),
    NUMBER("Evaluation", king_attack),
    NUMBER("Evaluation", passed_pawn_advance),
    NUMBER("Evaluation", passed_pawn_free),
    NUMBER("Evaluation", passed_pawn_king),
    NUMBER("Evaluation", tempo),
    NUMBER("Evaluation", threat_by_pawn),
    NUMBER("Evaluation", threat_hanging),
    NUMBER("Evaluation", threat_by_minor),
    NUMBER("Evaluation", king_shield),
    NUMBER("Evaluation", king_open_file),
    NUMBER("Evaluation", piece_square_tables),
    NUMBER("Evaluation", development_phase),
    NUMBER("Evaluation", mobility_tables),
    NUMBER("Evaluation", king_attack_tables),
    NUMBER("Evaluation", threat_tables),
    NUMBER("Evaluation", passer_tables),
    NUMBER("Evaluation", pawn_tables),
    NUMBER("Evaluation", shelter_tables),
    NUMBER("Evaluation", check_tables),
};

#undef SWITCH
#undef NUMBER

// Must stay a multiple of 8, so that a tab near the end of a line lands on the terminator's place
// at the furthest and not beyond it.
constexpr int LINE_CHARS = 1024;

// The reader's shared buffers: the key and value handed back point into these.
static char line_buf[LINE_CHARS + 1];
// This buffer and the two below receive parts of line_buf, so giving them its size makes every
// copy fit.
static char section_buf[LINE_CHARS + 1];
static char key_buf[LINE_CHARS + 1];
static char value_buf[LINE_CHARS + 1];

// Reads one line into line_buf with tabs expanded to the next multiple of 8; a line longer
// than the buffer is cut and its rest becomes the next line. 0 when no line is left.
static int readline(FILE *f) {
    // A tab only moves p forward, so the columns it skips must already hold spaces.
    memset(line_buf, ' ', LINE_CHARS);
    int p = 0;
    for (;;) {
        // Kept as an int so that EOF stays distinct from a byte of value 255.
        int c = getc(f);
        if (c == EOF) {
            // Only an end of file with nothing collected counts as no line: a last line without a
            // newline is still returned, and an empty line returns 1 with an empty string.
            if (p == 0) return 0;
            break;
        }
        if (c == '\n') break;
        if (c == '\t') {
            // From column 3 this goes to 8, from column 8 to 16.
            p = p - p % 8 + 8;
        } else {
            line_buf[p++] = char(c);
        }
        // Stops before reading another character, so a line of exactly 1024 leaves its newline
        // behind and the next call returns an empty line, which both callers skip.
        if (p >= LINE_CHARS) break;
    }
    line_buf[p] = '\0';
    return 1;
}

static char *skipspaces(char *s) {
    while (*s == ' ') ++s;
    return s;
}

// If s is a header "[name]" (or "[name" running to the end), copies the name into
// section_buf and returns 1.
static int header(const char *s) {
    // An empty name is no header, so "[]" does not end a section in nextoption(), and section_buf
    // keeps its earlier text. Leading spaces must be gone already.
    if (s[0] != '[' || s[1] == ']' || s[1] == '\0') return 0;
    const char *end = strchr(s + 1, ']');
    size_t n = end ? size_t(end - (s + 1)) : strlen(s + 1);
    memcpy(section_buf, s + 1, n);
    section_buf[n] = '\0';
    return 1;
}

static void lowercase(char *s) {
    // The cast matters because tolower() is undefined for negative values other than EOF, which a
    // plain char above 127 can be.
    for (; *s; ++s) *s = char(tolower((unsigned char)*s));
}

// Trims in place and returns the same pointer; null passes through, and text of spaces alone
// becomes empty. isspace() also matches a carriage return, so lines ending in CR LF lose theirs.
char *rtrim(char *text) {
    if (!text) return text;
    size_t n = strlen(text);
    while (n > 0 && isspace((unsigned char)text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

// Rewinding lets the sections stand in any order in the file. The first header that matches,
// whatever its case, wins, and the file is left at the line after it, where nextoption() goes on.
int findsection(FILE *f, const char *section) {
    rewind(f);
    while (readline(f)) {
        char *s = skipspaces(line_buf);
        if (*s == '#' || *s == ';' || *s == '\0') continue;
        if (header(s) && strcasecmp(section_buf, section) == 0) return 1;
    }
    return 0;
}

// For "  Null_Move = 1 ; on" the key is "null_move" and the value "1". On a 0 return, key tells
// the two endings apart: the lowered name of the next section when a header was reached, null at
// the end of the file. That header line has then been consumed.
int nextoption(FILE *f, char **key, char **value) {
    *key = nullptr;
    *value = nullptr;
    while (readline(f)) {
        rtrim(line_buf);
        char *s = skipspaces(line_buf);
        if (*s == '#' || *s == ';' || *s == '\0') continue;
        // Tested before header(), so a line with an equals sign is always a pair, even if it
        // starts with a bracket. Lines that are neither are skipped.
        if (char *eq = strchr(s, '=')) {
            size_t n = size_t(eq - s);
            memcpy(key_buf, s, n);
            key_buf[n] = '\0';
            lowercase(key_buf);
            rtrim(key_buf);
            char *v = skipspaces(eq + 1);
            strcpy(value_buf, v);
            // Only a semicolon starts a comment after a value; a "#" stays in the text, where
            // strtol() later stops at it.
            if (char *comment = strchr(value_buf, ';')) *comment = '\0';
            rtrim(value_buf);
            *key = key_buf;
            *value = value_buf;
            return 1;
        }
        if (header(s)) {
            lowercase(section_buf);
            *key = section_buf;
            return 0;
        }
    }
    return 0;
}

// readoptions() writes only the keys it finds, so without this call first, keys absent from the
// file would keep their earlier values instead of 0.
void resetoptions() {
    for (const option_key &k : option_keys) {
        if (k.width == 8)
            *static_cast<uint8_t *>(k.var) = 0;
        else
            *static_cast<int32_t *>(k.var) = 0;
    }
}

// Stores the value text in the key's variable, keeping the low 8 or 32 bits of strtol's result.
static void storeoption(const option_key &k, const char *value) {
    // Text that does not start with a number gives 0, and "12abc" gives 12. In a switch, 256 is
    // stored as 0 and 257 as 1.
    long v = strtol(value, nullptr, 10);
    if (k.width == 8)
        *static_cast<uint8_t *>(k.var) = uint8_t(v);
    else
        *static_cast<int32_t *>(k.var) = int32_t(uint32_t(v));
}

// The result is 1 when an Evaluation header exists, even with no keys under it. Unknown keys are
// ignored, as are known ones under the wrong section, and when a key is repeated the last value
// stands.
int readoptions(FILE *f) {
    static const char *const sections[] = {"General", "Search", "Evaluation"};
    int has_evaluation = 0;
    for (const char *section : sections) {
        // A missing section leaves its variables untouched.
        if (!findsection(f, section)) continue;
        if (strcmp(section, "Evaluation") == 0) has_evaluation = 1;
        char *key, *value;
        // Ends having consumed the following header, which loses nothing because findsection()
        // starts again from the top.
        while (nextoption(f, &key, &value)) {
            for (const option_key &k : option_keys)
                if (strcmp(k.section, section) == 0 && strcmp(k.key, key) == 0)
                    storeoption(k, value);
        }
    }
    return has_evaluation;
}
