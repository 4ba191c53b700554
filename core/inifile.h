// The option.ini reader: sections, key lines and comments, and the reading of the three sections.
#pragma once

#include <cstdio>
#include <string>

// Rewinds f and looks for the header [section] (case-insensitive); 1 when found.
int findsection(FILE *f, const char *section);
// Reads on to the next key line of the current section: 1 with key (lower case) and value;
// 0 at the next header (key = its name in lower case, value null) or at the end of the file.
int nextoption(FILE *f, char **key, char **value);
// Removes trailing white space in place; returns text (null stays null).
char *rtrim(char *text);
// Reads the General, Search and Evaluation sections of f into the variables of the registry's
// keys; a key the file leaves out keeps its value (0 after resetoptions). A string key takes
// its value's text as it stands (up to a ';', trailing blanks cut). A value outside its
// key's bounds is held to them, and *notes (when given) gets the line
// "SOURCE: KEY=V is above its maximum MAX; using MAX." for it. 1 when the Evaluation section
// was found.
int readoptions(FILE *f, std::string *notes = nullptr, const char *source = "option.ini");
