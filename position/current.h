// The position of this thread's searcher, which the drivers set up and the search walks. The
// position's own functions take the Position they work on.
#pragma once

#include "position/position.h"

extern PER_SEARCHER Position pos;
