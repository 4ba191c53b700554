// The option-file rewriter: values replaced line by line inside one section.
#include "tools/inifile.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

// Stops at a space or tab only, and returns s.size() when nothing else follows, which callers use
// as the sign of a blank line.
static size_t skipblanks(const std::string &s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

// The trimmed text of s[begin, end).
static std::string trimmed(const std::string &s, size_t begin, size_t end) {
    // skipblanks is not bounded by end, so s[end] has to be non-blank or begin could pass it. The
    // one caller ends at the '=', which stops the skip.
    begin = skipblanks(s, begin);
    while (end > begin && isspace((unsigned char)s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// One line with its value replaced when it is a listed key; in_section follows the headers.
static std::string rewriteline(const std::string &line, const char *section, bool *in_section,
                               const option_values &values) {
    const size_t start = skipblanks(line, 0);
    // Comment lines leave before the header and '=' tests, so an option that is commented out
    // keeps its old value.
    if (start >= line.size() || line[start] == ';' || line[start] == '#') return line;
    if (line[start] == '[') {
        // A header without ']' takes the rest of the line as its name. The name is not trimmed, so
        // blanks inside the brackets count in the comparison.
        const size_t close = line.find(']', start);
        const std::string name = line.substr(
            start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
        *in_section = strcasecmp(name.c_str(), section) == 0;
        return line;
    }
    const size_t eq = line.find('=', start);
    if (!*in_section || eq == std::string::npos) return line;
    const std::string key = trimmed(line, start, eq);
    // With a key listed twice the first entry wins; a key that occurs twice in the section is
    // replaced at both places.
    for (const auto &[name, value] : values) {
        if (strcasecmp(name.c_str(), key.c_str()) != 0) continue;
        // The old value runs from the first non-blank after '=' to the comment or the blanks
        // before the end of the line.
        const size_t begin = skipblanks(line, eq + 1);
        // Only ';' ends a value here; a '#' after it is replaced along with it. With 7 for "depth
        // = 12  ; plies", begin is 8 and end falls back from 12 to 10, giving "depth = 7  ;
        // plies". An empty value has end equal to begin, so the number is inserted.
        size_t end = line.find(';', begin);
        if (end == std::string::npos) end = line.size();
        while (end > begin && isspace((unsigned char)line[end - 1])) --end;
        return line.substr(0, begin) + std::to_string(value) + line.substr(end);
    }
    return line;
}

std::string rewriteoptions(const std::string &text, const char *section,
                           const option_values &values) {
    std::string out;
    bool in_section = false;
    size_t i = 0;
    while (i < text.size()) {
        // A last line without a line end gets none added; nl + 1 then lies past the text and ends
        // the loop.
        size_t nl = text.find('\n', i);
        const bool last = nl == std::string::npos;
        if (last) nl = text.size();
        out += rewriteline(text.substr(i, nl - i), section, &in_section, values);
        if (!last) out += '\n';
        i = nl + 1;
    }
    return out;
}

bool writeoptionfile(const char *in_path, const char *out_path, const char *section,
                     const option_values &values) {
    // Binary mode on both files keeps the line ends as they are. The input is read whole and
    // closed before any output is written, so both paths may name the same file.
    FILE *in = fopen(in_path, "rb");
    if (!in) {
        fprintf(stderr, "cannot read %s\n", in_path);
        return false;
    }
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    fclose(in);
    const std::string tmp = std::string(out_path) + ".tmp";
    FILE *out = fopen(tmp.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "cannot write %s\n", tmp.c_str());
        return false;
    }
    const std::string result = rewriteoptions(text, section, values);
    const bool ok = fwrite(result.data(), 1, result.size(), out) == result.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered data may reach the disk only then.
    if (fclose(out) != 0 || !ok || rename(tmp.c_str(), out_path) != 0) {
        fprintf(stderr, "cannot write %s\n", out_path);
        remove(tmp.c_str());
        return false;
    }
    return true;
}
