// The option.ini reader: sections, key lines, comments, tabs, line ends, widths, bad input.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/inifile.h"
#include "core/options.h"
#include "support/support.h"

namespace {

// Resets every option and reads text as the option file named source; returns readoptions'
// answer and leaves the notes on values held to their bounds in *notes.
int readtext(const std::string &text, std::string *notes = nullptr,
             const char *source = "option.ini") {
    resetoptions();
    FILE *f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    int has_evaluation = readoptions(f, notes, source);
    fclose(f);
    return has_evaluation;
}

// A network named in an option file is looked for beside that file; a name that is absolute, or
// from an option file named without a folder (the working directory's), is kept as written.
TEST(OptionFile, RelativeFileNamesAreReadFromTheOptionFilesFolder) {
    const struct {
        const char *source, *value, *expect;
    } rows[] = {
        {"/opt/orvan/share/option.ini", "net.nnue", "/opt/orvan/share/net.nnue"},
        {"engines/orvan/option.ini", "nets/e.nnue", "engines/orvan/nets/e.nnue"},
        {"/opt/orvan/share/option.ini", "/data/net.nnue", "/data/net.nnue"},
        {"option.ini", "net.nnue", "net.nnue"},
        {"/opt/orvan/share/option.ini", "", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.source) + " " + r.value);
        EXPECT_EQ(
            readtext(std::string("[Evaluation]\neval_file=") + r.value + "\n", nullptr, r.source),
            1);
        EXPECT_EQ(cfg::eval_file, r.expect);
    }
}

struct reader_case {
    const char *name;
    std::string text;
    std::map<std::string, long> expect; // every other key must read 0
    int has_evaluation;
};

std::string lines_with_crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string FULL_FILE = "[General]\nverbose=1\nuse_transposition=1\n"
                              "transposition_tables_size=64\n[Search]\naspiration_window=50\n"
                              "[Evaluation]\npawn=100\nqueen=950\n";
const std::map<std::string, long> FULL_VALUES = {{"verbose", 1},
                                                 {"use_transposition", 1},
                                                 {"transposition_tables_size", 64},
                                                 {"aspiration_window", 50},
                                                 {"pawn", 100},
                                                 {"queen", 950}};

const reader_case READER_CASES[] = {
    {"only_general_verbose", "[General]\nverbose=1\n", {{"verbose", 1}}, 0},
    {"section_name_case", "[evaluation]\nPawn = 100 ; centipawns\n", {{"pawn", 100}}, 1},
    {"upper_case_everything",
     "[GENERAL]\nVERBOSE=1\n[sEaRcH]\nAspiration_Window=30\n",
     {{"verbose", 1}, {"aspiration_window", 30}},
     0},
    {"blank_after_bracket", "[ General]\nverbose=1\n", {}, 0},
    {"blank_before_bracket", "[General ]\nverbose=1\n", {}, 0},
    {"indented_header", "   [General]\nverbose=1\n", {{"verbose", 1}}, 0},
    {"header_without_closing_bracket", "[General\nverbose=1\n", {{"verbose", 1}}, 0},
    {"empty_brackets_are_no_header",
     "[]\nverbose=1\n[Search]\naspiration_window=5\n",
     {{"aspiration_window", 5}},
     0},
    {"header_with_trailing_comment", "[Evaluation] ; the weights\nrook=500\n", {{"rook", 500}}, 1},
    {"longer_name_is_another_section", "[Evaluations]\nrook=500\n", {}, 0},
    {"key_above_first_header", "pawn=100\n[Evaluation]\nknight=300\n", {{"knight", 300}}, 1},
    {"key_in_wrong_section", "[Search]\nqueen=900\n[Evaluation]\nrook=500\n", {{"rook", 500}}, 1},
    {"last_repeated_key_wins",
     "[Evaluation]\nqueen=800\nrook=1\nqueen=900\n",
     {{"queen", 900}, {"rook", 1}},
     1},
    {"repeated_header_not_read",
     "[Evaluation]\npawn=100\n[General]\nverbose=1\n[Evaluation]\nknight=300\npawn=7\n",
     {{"pawn", 100}, {"verbose", 1}},
     1},
    {"sections_in_any_order",
     "[Evaluation]\npawn=90\n[Search]\nfutility_margin=200\n[General]\n"
     "use_evaluation_cache=1\n",
     {{"pawn", 90}, {"futility_margin", 200}, {"use_evaluation_cache", 1}},
     1},
    {"hash_comment_after_blanks", "[Evaluation]\n    # pawn=50\nknight=1\n", {{"knight", 1}}, 1},
    {"semicolon_comment_line",
     "[Evaluation]\n; pawn=50\n\t; rook=3\nknight=1\n",
     {{"knight", 1}},
     1},
    {"hash_inside_value", "[Evaluation]\npawn=50#x\n", {{"pawn", 50}}, 1},
    {"semicolon_inside_value", "[Evaluation]\npawn = 70 ; first ; second\n", {{"pawn", 70}}, 1},
    {"hash_inside_key_line_is_no_comment", "[Evaluation]\nrook=5 # five\n", {{"rook", 5}}, 1},
    {"tab_indented_lines",
     "\t[Evaluation]\n\tpawn\t=\t100\n\t\tknight =\t300\t\n",
     {{"pawn", 100}, {"knight", 300}},
     1},
    {"crlf_line_ends", lines_with_crlf(FULL_FILE), FULL_VALUES, 1},
    {"lf_line_ends", FULL_FILE, FULL_VALUES, 1},
    {"no_final_newline", "[General]\nverbose=1", {{"verbose", 1}}, 0},
    {"verbose_256_is_off", "[General]\nverbose=256\n", {}, 0},
    {"verbose_minus_1_is_on", "[General]\nverbose=-1\n", {{"verbose", 1}}, 0},
    {"switch_keeps_low_byte", "[Search]\ndo_beta_pruning=257\n", {{"do_beta_pruning", 1}}, 0},
    {"number_keeps_low_32_bits",
     "[Evaluation]\npawn=4294967396\nrook=-5\ncastling=-5\n",
     {{"pawn", 100}, {"rook", 1}, {"castling", -5}},
     1},
    {"number_out_of_strtol_range",
     "[Evaluation]\npawn=999999999999999999999999\ncastling=999999999999999999999999\n",
     {{"pawn", 1}, {"castling", -1}},
     1},
    {"strtol_prefixes_and_garbage",
     "[Evaluation]\ncastling=+8\ncastle_impossible=  -12abc\ndoubled_pawn=abc\n"
     "isolated_pawn=\nbackward_pawn=0x10\n",
     {{"castling", 8}, {"castle_impossible", -12}},
     1},
    {"garbage_material_is_held_to_its_minimum",
     "[Evaluation]\npawn=+8\nknight=  -12abc\nbishop=abc\nrook=\nqueen=0x10\n",
     {{"pawn", 8}, {"knight", 1}, {"bishop", 1}, {"rook", 1}, {"queen", 1}},
     1},
    {"values_beyond_the_bounds_are_held_to_them",
     "[Search]\nlmr_divisor=5000\nlmr_base=-3\ndo_beta_pruning=2\n[Evaluation]\ntempo=1001\n"
     "king_attack=-1001\nopening_phase=8\n",
     {{"lmr_divisor", 1000},
      {"lmr_base", 0},
      {"do_beta_pruning", 1},
      {"tempo", 1000},
      {"king_attack", -1000},
      {"opening_phase", 7}},
     1},
    {"the_bounds_themselves_are_kept",
     "[Search]\nlmr_divisor=50\nnull_move_min_pieces=8\n[Evaluation]\ntempo=-1000\n"
     "queen=5000\n",
     {{"lmr_divisor", 50}, {"null_move_min_pieces", 8}, {"tempo", -1000}, {"queen", 5000}},
     1},
    {"unknown_and_malformed_lines",
     "[General]\nnonsense\nverbos=1\n=1\nverbose 1\nuse_transposition=1\n",
     {{"use_transposition", 1}},
     0},
    {"missing_evaluation_section",
     "[General]\nverbose=1\n[Search]\naspiration_window=50\n",
     {{"verbose", 1}, {"aspiration_window", 50}},
     0},
    {"empty_file", "", {}, 0},
    {"empty_evaluation_section", "[Evaluation]\n", {}, 1},
    {"cut_at_1024_rest_is_next_line",
     "[General]\n" + std::string(1024, 'x') + "verbose=1\n",
     {{"verbose", 1}},
     0},
    {"tab_reaching_1024_ends_line",
     "[General]\n" + std::string(1020, 'x') + "\tverbose=1\n",
     {{"verbose", 1}},
     0},
    {"line_of_1023_is_one_line", "[General]\n" + std::string(1014, 'x') + "verbose=1\n", {}, 0},
};

void PrintTo(const reader_case &c, std::ostream *os) {
    *os << c.name;
}

class Reader : public testing::TestWithParam<reader_case> {};

TEST_P(Reader, StoresExactlyTheExpectedValues) {
    const reader_case &c = GetParam();
    EXPECT_EQ(readtext(c.text), c.has_evaluation);
    for (const option_entry &o : option_registry) {
        auto it = c.expect.find(o.name);
        EXPECT_EQ(optionvalue(o), it == c.expect.end() ? 0 : it->second) << o.name;
    }
    for (auto &[key, value] : c.expect)
        EXPECT_NE(findoption(key.c_str()), nullptr) << "case names an unknown key " << key;
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, Reader, testing::ValuesIn(READER_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Reader, EveryKeyIsReadInItsOwnSectionAtItsWidth) {
    std::string text;
    const char *sections[] = {"General", "Search", "Evaluation"};
    for (const char *section : sections) {
        text += std::string("[") + section + "]\n";
        for (int i = 0; i < OPTION_COUNT; ++i)
            if (strcmp(option_registry[i].section, section) == 0)
                text +=
                    std::string(option_registry[i].name) + "=" + std::to_string(1000 + i) + "\n";
    }
    readtext(text);
    for (int i = 0; i < OPTION_COUNT; ++i) {
        const option_entry &o = option_registry[i];
        const long read = o.flag ? (1000 + i) & 0xFF : 1000 + i;
        EXPECT_EQ(optionvalue(o), std::clamp<long>(read, o.min, o.max)) << o.name;
        if (o.text) { EXPECT_EQ(*o.text, std::to_string(1000 + i)) << o.name; }
    }
    resetoptions();
    for (const option_entry &o : option_registry) {
        EXPECT_EQ(optionvalue(o), 0) << o.name;
        if (o.text) { EXPECT_EQ(*o.text, "") << o.name; }
    }
}

// Each key alone, at a value inside its bounds other than 0, sets its own variable and no other.
TEST(Reader, EachKeySetsOnlyItsOwnVariable) {
    for (const option_entry &o : option_registry) {
        const int32_t v = o.max != 0 ? o.max : o.min;
        readtext(std::string("[") + o.section + "]\n" + o.name + "=" + std::to_string(v) + "\n");
        for (const option_entry &other : option_registry)
            EXPECT_EQ(optionvalue(other), &other == &o ? v : 0) << o.name << " set " << other.name;
    }
}

TEST(Reader, KeyTableHasEveryKeyOnceWithTheRightWidth) {
    std::set<std::string> names;
    int switches = 0;
    for (const option_entry &o : option_registry) {
        EXPECT_TRUE(names.insert(o.name).second) << o.name;
        const bool is_switch = o.type == option_type::switch_;
        const bool is_string = o.type == option_type::string;
        const int variables = bool(o.flag) + bool(o.number) + bool(o.text);
        EXPECT_TRUE(variables == 1 && (is_switch   ? o.flag != nullptr
                                       : is_string ? o.text != nullptr
                                                   : o.number != nullptr))
            << o.name;
        switches += is_switch;
    }
    // verbose, use_transposition, show_only_pv, thinking_on_opponent_time,
    // use_evaluation_cache, do_futility_pruning, do_beta_pruning, time_manager,
    // mate_distance_in_table, null_move, late_move_reduction, see_ordering, quiesce_see_pruning,
    // internal_iterative_reduction, history_malus, lmr_pv_less, quiesce_evasions,
    // history_gravity, pvs_after_first, continuation_history, improving, tt_one_slot,
    // quiesce_table, nnue, limit_strength
    EXPECT_EQ(switches, 25);
}

TEST(Reader, NextOptionHandsBackKeysHeadersAndEnd) {
    FILE *f = tmpfile();
    fputs("[Search]\n  Futility_Margin \t= 200 ; two pawns\n\n[Evaluation]\n", f);
    ASSERT_EQ(findsection(f, "search"), 1);
    char *key, *value;
    ASSERT_EQ(nextoption(f, &key, &value), 1);
    EXPECT_STREQ(key, "futility_margin");
    EXPECT_STREQ(value, "200");
    EXPECT_EQ(nextoption(f, &key, &value), 0);
    EXPECT_STREQ(key, "evaluation");
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(nextoption(f, &key, &value), 0);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(findsection(f, "General"), 0);
    EXPECT_EQ(findsection(f, "EVALUATION"), 1);
    fclose(f);
}

TEST(Reader, RtrimRemovesTrailingWhiteSpaceOnly) {
    char text[] = "  a b \t\r\n\v\f ";
    EXPECT_STREQ(rtrim(text), "  a b");
    char blank[] = " \t ";
    EXPECT_STREQ(rtrim(blank), "");
    EXPECT_EQ(rtrim(nullptr), nullptr);
}

// Binary bytes, NULs, very long lines and a missing final newline never hurt the reader, and a
// well-formed section after the garbage still reads.
TEST(Reader, SurvivesGarbage) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 20; ++round) {
        std::string junk;
        int size = 1 + int(rng() % 20000);
        for (int i = 0; i < size; ++i) {
            unsigned r = rng() % 16;
            // Bias toward the characters the reader reacts to.
            const char special[] = "[]=;#\t\r\n ";
            junk += r < 6 ? special[rng() % 9] : char(rng() % 256);
        }
        readtext(junk);
        readtext(junk + "\n[General]\nmove_overhead=7\n[Evaluation]\npawn=123");
        // The junk may hold a header of its own; the key only counts when ours was found first.
        std::string lower = junk;
        for (char &ch : lower) ch = char(tolower((unsigned char)ch));
        if (lower.find("[general") == std::string::npos) {
            EXPECT_EQ(cfg::move_overhead, 7) << "round " << round;
        }
    }
    std::string huge = "[General]\n" + std::string(5000, 'v') + "=1\n" + std::string(5000, '=') +
                       "\n" + std::string(5000, '\t') + "move_overhead=3\n" +
                       std::string(5000, '[');
    readtext(huge);
    EXPECT_EQ(cfg::move_overhead, 3);
    std::string nul_line = std::string("[General]\nmove_overhead=5\0garbage\n", 34);
    readtext(nul_line);
    EXPECT_EQ(cfg::move_overhead, 5);
}

// The shipped file sets every key in its own section, each after a comment line.
TEST(ShippedOptions, HasEveryKeyInItsSectionWithAComment) {
    std::string path = std::string(ORVAN_SOURCE_DIR) + "/option.ini";
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    std::set<std::string> seen;
    for (const char *section : {"General", "Search", "Evaluation"}) {
        ASSERT_EQ(findsection(f, section), 1) << section;
        char *key, *value;
        while (nextoption(f, &key, &value)) {
            const option_entry *o = findoption(key);
            const bool here = o && strcmp(o->name, key) == 0 && strcmp(o->section, section) == 0;
            EXPECT_TRUE(here) << key << " is not a key of " << section;
            EXPECT_TRUE(seen.insert(key).second) << key << " is set twice";
        }
    }
    fclose(f);
    EXPECT_EQ(int(seen.size()), OPTION_COUNT);

    std::string text = read_file(path), previous;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find('=') != std::string::npos && line[0] != ';') {
            EXPECT_EQ(previous.rfind(";", 0), 0u) << "no comment above " << line;
        }
        previous = line;
        start = end + 1;
    }

    FILE *g = fopen(path.c_str(), "r");
    resetoptions();
    EXPECT_EQ(readoptions(g), 1);
    fclose(g);
    EXPECT_EQ(cfg::pawn, 100);
    EXPECT_EQ(cfg::verbose, 0);
    EXPECT_EQ(cfg::use_transposition, 1);
    EXPECT_EQ(cfg::transposition_tables_size, 64);
    EXPECT_EQ(cfg::evaluation_cache_size, 1048576);
    EXPECT_EQ(cfg::thinking_on_opponent_time, 0);
}

} // namespace
