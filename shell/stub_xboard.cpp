// Placeholder definitions until the xboard driver lands.
#include "shell/shell.h"

void positionreset() {}
void xboard() {}
