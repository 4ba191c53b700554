// The position of each searcher.
#include "position/current.h"

PER_SEARCHER Position pos = {};
