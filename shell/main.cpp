// Program entry: everything happens in start-up and the console menu.
#include "shell/shell.h"

int main() { return orvanmain(); }
