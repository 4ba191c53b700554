// Placeholder definitions until the testing mode lands.
#include "testmode/testmode.h"

int testmode() { return 0; }
