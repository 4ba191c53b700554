// The large tables' allocation: zeroed, offered to the kernel as transparent huge pages, faulted
// in.
#pragma once

#include <cstddef>

// A zeroed table of n entries of size bytes, or null. Its whole pages are offered to the kernel
// as transparent huge pages before anything touches them: one TLB entry then maps 2 MB instead
// of 4 KB, which the search's random probes of the tables feel. Every page is mapped before the
// call returns, so that no search pays for the kernel's first touch of a page.
void *calloctable(size_t n, size_t size);
