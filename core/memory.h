// The large tables' allocation: zeroed, offered to the kernel as transparent huge pages, backed.
#pragma once

#include <cstddef>

// A zeroed table of n entries of size bytes, or null. Its whole pages are offered to the kernel
// as transparent huge pages before anything touches them: one TLB entry then maps 2 MB instead
// of 4 KB, which the search's random probes of the tables feel. Its pages are not yet backed by
// memory: the caller backs them with touchpages, shared among its threads if it has several.
void *reservetable(size_t n, size_t size);
// Writes a zero into every page of part `part` (0 .. parts - 1) of a table of bytes bytes that
// is all zeros, as reservetable hands it over, so that the kernel backs those pages now rather
// than on a search's first probes (a gigabyte of them costs up to a second of page faults there).
// The parts are cut at 2 MB boundaries, so that no two threads fault the same huge page.
void touchpages(void *table, size_t bytes, int part, int parts);
// reservetable with every page backed, on the calling thread.
void *calloctable(size_t n, size_t size);
