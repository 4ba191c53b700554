// The EPD reader and writer of labelled positions, and the FEN of the current position.
#include "tools/epd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "position/current.h"
#include "position/position.h"

constexpr size_t MAX_LINE_CHARS = 256; // a FEN has at most 92 characters

const char *resulttext(double result) {
    return result > 0.75 ? "1-0" : result < 0.25 ? "0-1" : "1/2-1/2";
}

// The piece placement: eight ranks of eight squares, known piece letters only.
static bool placementok(const char *p, size_t n) {
    int ranks = 1, squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '/') {
            if (squares != 8) return false;
            ++ranks;
            squares = 0;
        } else if (c >= '1' && c <= '8') {
            squares += c - '0';
        } else if (strchr("pnbrqkPNBRQK", c)) {
            ++squares;
        } else {
            return false;
        }
        if (squares > 8) return false;
    }
    return ranks == 8 && squares == 8;
}

static bool castlingok(const std::string &s) {
    if (s == "-") return true;
    if (s.empty() || s.size() > 4) return false;
    for (char c : s)
        if (!strchr("KQkq", c)) return false;
    return true;
}

static bool epok(const std::string &s) {
    return s == "-" ||
           (s.size() == 2 && s[0] >= 'a' && s[0] <= 'h' && (s[1] == '3' || s[1] == '6'));
}

static bool counterok(const std::string &s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Splits text at blanks.
static std::vector<std::string> words(const std::string &text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

static bool fenok(const std::string &fen, const char **reason) {
    const std::vector<std::string> w = words(fen);
    if (w.size() < 4 || w.size() > 6) return *reason = "a FEN has 4 to 6 fields", false;
    if (!placementok(w[0].data(), w[0].size()))
        return *reason = "the piece placement is not eight ranks of eight squares", false;
    if (w[1] != "w" && w[1] != "b") return *reason = "the side to move is not w or b", false;
    if (!castlingok(w[2])) return *reason = "the castling field is not - or KQkq", false;
    if (!epok(w[3]))
        return *reason = "the en-passant field is not - or a third/sixth-rank square", false;
    for (size_t k = 4; k < w.size(); ++k)
        if (!counterok(w[k])) return *reason = "a move counter is not a number", false;
    return true;
}

// The optional "ce <centipawns>;" after the result, and nothing after it.
static bool parsece(const char *text, epd_record *rec, const char **reason) {
    rec->ce.reset();
    if (!*text) return true;
    if (strncmp(text, "ce", 2) != 0 || (text[2] != ' ' && text[2] != ';'))
        return *reason = "text after the result", false;
    const char *value = text + 2;
    while (*value == ' ') ++value;
    char *end;
    errno = 0;
    const long cp = strtol(value, &end, 10);
    if (end == value || (*end && *end != ' ' && *end != ';'))
        return *reason = "the ce value is not an integer", false;
    if (errno == ERANGE || cp < -CE_LIMIT || cp > CE_LIMIT)
        return *reason = "the ce value is out of range", false;
    while (*end == ' ') ++end;
    if (*end != ';') return *reason = "the ce value is not closed by ;", false;
    for (++end; *end == ' ' || *end == '\r'; ++end) {}
    if (*end) return *reason = "text after the ce value", false;
    rec->ce = int(cp);
    return true;
}

bool parseepd(const char *line, epd_record *rec, const char **reason) {
    const size_t n = strlen(line);
    if (n > MAX_LINE_CHARS) return *reason = "line too long", false;
    const char *c9 = strstr(line, " c9 ");
    if (!c9) return *reason = "no c9 result", false;
    const char *text = c9 + 4;
    while (*text == ' ') ++text;
    static const struct {
        const char *text;
        double result;
    } results[] = {{"\"1-0\"", 1.0}, {"\"0-1\"", 0.0}, {"\"1/2-1/2\"", 0.5}};
    bool found = false;
    for (const auto &r : results) {
        const size_t len = strlen(r.text);
        if (strncmp(text, r.text, len) != 0) continue;
        const char *rest = text + len;
        while (*rest == ' ') ++rest;
        if (*rest != ';') return *reason = "the result is not closed by ;", false;
        for (++rest; *rest == ' ' || *rest == '\r'; ++rest) {}
        if (!parsece(rest, rec, reason)) return false;
        rec->result = r.result;
        found = true;
        break;
    }
    if (!found) return *reason = "the result is not \"1-0\", \"0-1\" or \"1/2-1/2\"", false;
    rec->fen.assign(line, size_t(c9 - line));
    return fenok(rec->fen, reason);
}

void writeepd(FILE *f, const char *fen, double result, std::optional<int> ce) {
    if (ce)
        fprintf(f, "%s c9 \"%s\"; ce %d;\n", fen, resulttext(result), *ce);
    else
        fprintf(f, "%s c9 \"%s\";\n", fen, resulttext(result));
}

size_t eachepd(FILE *f, const char *name, FILE *err, bool need_ce,
               const std::function<void(const epd_record &)> &take) {
    char *line = nullptr;
    size_t cap = 0, number = 0, rejected = 0;
    ssize_t len;
    epd_record rec;
    while ((len = getline(&line, &cap, f)) >= 0) {
        ++number;
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        if (len == 0) continue;
        if (strlen(line) != size_t(len)) {
            fprintf(err, "%s:%zu: a NUL byte in the line\n", name, number);
            ++rejected;
            continue;
        }
        const char *reason = nullptr;
        if (parseepd(line, &rec, &reason) && need_ce && !rec.ce) reason = "no ce evaluation";
        if (!reason) {
            take(rec);
        } else {
            fprintf(err, "%s:%zu: %s\n", name, number, reason);
            ++rejected;
        }
    }
    free(line);
    return rejected;
}

size_t readepd(FILE *f, const char *name, std::vector<epd_record> *out, FILE *err, bool need_ce) {
    return eachepd(f, name, err, need_ce, [out](const epd_record &rec) { out->push_back(rec); });
}

bool eachepdfile(const char *path, bool need_ce,
                 const std::function<void(const epd_record &)> &take) {
    FILE *f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", path);
        return false;
    }
    size_t read = 0;
    const size_t rejected = eachepd(f, path, stderr, need_ce, [&](const epd_record &rec) {
        take(rec);
        ++read;
    });
    fclose(f);
    fprintf(stderr, "%zu positions read from %s, %zu lines rejected\n", read, path, rejected);
    return read > 0;
}

bool readepdfile(const char *path, std::vector<epd_record> *out, bool need_ce) {
    return eachepdfile(path, need_ce, [out](const epd_record &rec) { out->push_back(rec); });
}

std::string positionfen() {
    static const char letters[8] = {'?', 'P', 'p', 'n', 'b', 'r', 'q', 'k'};
    std::string fen;
    for (int rank = 8; rank >= 1; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const cell &c = pos.board[square_at(file, rank)];
            if (c.piece == EMPTY) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            char letter = letters[c.piece];
            if (c.piece == WHITE_PAWN || c.piece == BLACK_PAWN) letter = 'p';
            fen += c.color == WHITE ? char(letter - 'a' + 'A') : letter;
        }
        if (empty) fen += char('0' + empty);
        if (rank > 1) fen += '/';
    }
    fen += pos.side == WHITE ? " w " : " b ";
    fen += castlingfield(pos);
    fen += ' ';
    if (pos.ep) {
        fen += char('a' + file_of(pos.ep));
        fen += char('0' + rank_of(pos.ep));
    } else {
        fen += '-';
    }
    fen += ' ' + std::to_string(pos.fifty) + ' ' + std::to_string(1 + pos.hply / 2);
    return fen;
}
