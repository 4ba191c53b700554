// Rewriting an option file's values in place: every line and comment kept, only values changed.
#pragma once

#include <string>
#include <utility>
#include <vector>

using option_values = std::vector<std::pair<std::string, long>>; // key (lower case), value

// text with the value of each listed key of [section] replaced (keys and sections compared
// without regard to case, as the reader does); the blanks and the comment after a value and
// every other line stay byte for byte. A listed key the section lacks is not added.
std::string rewriteoptions(const std::string &text, const char *section,
                           const option_values &values);
// Reads in_path, rewrites its values and writes the result to out_path through a temporary
// file renamed into place, so that an interrupted run leaves the last complete file. False on
// an error, reported on stderr.
bool writeoptionfile(const char *in_path, const char *out_path, const char *section,
                     const option_values &values);
