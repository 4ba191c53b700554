// EPD records labelled with a game result ("<FEN> c9 \"1-0\";", optionally followed by a
// referee's evaluation "ce 35;"), and the FEN of the position.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The largest ce the reader accepts, in centipawns either way.
constexpr int CE_LIMIT = 30000;

// result is White's score: 1 (1-0), 0.5 (1/2-1/2) or 0 (0-1); ce, when given, the centipawn
// evaluation of the position from White's point of view.
struct epd_record {
    std::string fen;
    double result;
    std::optional<int> ce;
};

// The c9 text of a White score of 1, 0.5 or 0.
const char *resulttext(double result);
// Parses one line (without its newline); false with *reason set when it is malformed. Only the
// FEN's form is checked here: whether the position is legal is setboard's to say.
bool parseepd(const char *line, epd_record *rec, const char **reason);
// Writes one record and its newline, with its ce after the result when given.
void writeepd(FILE *f, const char *fen, double result, std::optional<int> ce = std::nullopt);
// Hands every well-formed record of f to take, in file order; each malformed line is reported on
// err as "name:line: reason" and skipped, and so is a line without ce when need_ce is set.
// Returns the number of lines rejected (blank lines are not).
size_t eachepd(FILE *f, const char *name, FILE *err, bool need_ce,
               const std::function<void(const epd_record &)> &take);
// eachepd on the file at path, followed by a line on stderr that counts what it read and
// rejected; false (said on stderr) when the file cannot be opened or holds no record.
bool eachepdfile(const char *path, bool need_ce,
                 const std::function<void(const epd_record &)> &take);
// eachepd appending the records to out, and eachepdfile doing the same.
size_t readepd(FILE *f, const char *name, std::vector<epd_record> *out, FILE *err,
               bool need_ce = false);
bool readepdfile(const char *path, std::vector<epd_record> *out, bool need_ce = false);

// The FEN of the engine's current position, with its fifty-move count and move number.
std::string positionfen();
