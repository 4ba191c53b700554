// Helpers the command-line tools share: checked arguments, the worker count and a monotonic clock.
#pragma once

#include <initializer_list>

// The whole of text as a decimal integer in [lo, hi] into *v; false (v untouched) otherwise.
bool number(const char *text, long lo, long hi, long *v);
// Seconds on the monotonic clock, for rates and the time left.
double seconds();

// An option taking a text, and one taking an integer in [lo, hi].
struct text_option {
    const char *name;
    const char **value;
};
struct number_option {
    const char *name;
    int *value;
    long lo, hi;
};
// Reads "--name value" pairs into the options named; false on an unknown name, a name without
// its value or a number outside its range.
bool parseoptions(int argc, char **argv, std::initializer_list<text_option> texts,
                  std::initializer_list<number_option> numbers);
// The number of workers asked for, or one per core when 0; at least 1.
int workercount(int asked);
