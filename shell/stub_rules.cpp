// Placeholder definitions until game-end detection and move text land.
#include "shell/shell.h"

int gameover(int) { return 0; }
const char *movetext(move) { return ""; }
move parsemove(const char *) { return 0; }
