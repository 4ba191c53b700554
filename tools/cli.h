// Helpers the command-line tools share: checked numeric arguments and a monotonic clock.
#pragma once

// The whole of text as a decimal integer in [lo, hi] into *v; false (v untouched) otherwise.
bool number(const char *text, long lo, long hi, long *v);
// Seconds on the monotonic clock, for rates and the time left.
double seconds();
