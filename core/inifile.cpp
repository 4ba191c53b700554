// The option.ini reader: sections, key lines, comments, and values held to the registry's bounds.
#include "core/inifile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/options.h"

constexpr int LINE_CHARS = 1024;

// The reader's shared buffers: the key and value handed back point into these.
static char line_buf[LINE_CHARS + 1];
static char section_buf[LINE_CHARS + 1];
static char key_buf[LINE_CHARS + 1];
static char value_buf[LINE_CHARS + 1];

// Reads one line into line_buf with tabs expanded to the next multiple of 8; a line longer
// than the buffer is cut and its rest becomes the next line. 0 when no line is left.
static int readline(FILE *f) {
    memset(line_buf, ' ', LINE_CHARS);
    int p = 0;
    for (;;) {
        int c = getc(f);
        if (c == EOF) {
            if (p == 0) return 0;
            break;
        }
        if (c == '\n') break;
        if (c == '\t') {
            p = p - p % 8 + 8;
        } else {
            line_buf[p++] = char(c);
        }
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
    if (s[0] != '[' || s[1] == ']' || s[1] == '\0') return 0;
    const char *end = strchr(s + 1, ']');
    size_t n = end ? size_t(end - (s + 1)) : strlen(s + 1);
    memcpy(section_buf, s + 1, n);
    section_buf[n] = '\0';
    return 1;
}

static void lowercase(char *s) {
    for (; *s; ++s) *s = char(tolower((unsigned char)*s));
}

char *rtrim(char *text) {
    if (!text) return text;
    size_t n = strlen(text);
    while (n > 0 && isspace((unsigned char)text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

int findsection(FILE *f, const char *section) {
    rewind(f);
    while (readline(f)) {
        char *s = skipspaces(line_buf);
        if (*s == '#' || *s == ';' || *s == '\0') continue;
        if (header(s) && strcasecmp(section_buf, section) == 0) return 1;
    }
    return 0;
}

int nextoption(FILE *f, char **key, char **value) {
    *key = nullptr;
    *value = nullptr;
    while (readline(f)) {
        rtrim(line_buf);
        char *s = skipspaces(line_buf);
        if (*s == '#' || *s == ';' || *s == '\0') continue;
        if (char *eq = strchr(s, '=')) {
            size_t n = size_t(eq - s);
            memcpy(key_buf, s, n);
            key_buf[n] = '\0';
            lowercase(key_buf);
            rtrim(key_buf);
            char *v = skipspaces(eq + 1);
            strcpy(value_buf, v);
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

// The value text as the designed reader converts it (strtol, then the low 8 bits of a switch or
// the low 32 bits of a spin), held to the key's bounds.
static int32_t convertvalue(const option_entry &o, const char *value, std::string *note) {
    const long v = strtol(value, nullptr, 10);
    const int64_t read = o.flag ? int64_t(uint8_t(v)) : int64_t(int32_t(uint32_t(v)));
    return holdtobounds(o, read, note);
}

// The string options name files. A relative name is read from the folder of the option file
// that gives it, so that an option.ini found beside the engine finds its network beside it too.
static std::string besidesource(const char *value, const char *source) {
    const char *slash = strrchr(source, '/');
    if (!*value || *value == '/' || !slash) return value;
    return std::string(source, size_t(slash + 1 - source)) + value;
}

static void storeoption(const option_entry &o, const char *value, std::string *notes,
                        const char *source) {
    if (o.text) {
        *o.text = besidesource(value, source);
        return;
    }
    std::string note;
    setoptionvalue(o, convertvalue(o, value, &note));
    if (notes && !note.empty()) *notes += std::string(source) + ": " + note + "\n";
}

int readoptions(FILE *f, std::string *notes, const char *source) {
    static const char *const sections[] = {"General", "Search", "Evaluation"};
    int has_evaluation = 0;
    for (const char *section : sections) {
        if (!findsection(f, section)) continue;
        if (strcmp(section, "Evaluation") == 0) has_evaluation = 1;
        char *key, *value;
        while (nextoption(f, &key, &value)) {
            for (const option_entry &o : option_registry)
                if (strcmp(o.section, section) == 0 && strcmp(o.name, key) == 0)
                    storeoption(o, value, notes, source);
        }
    }
    return has_evaluation;
}
