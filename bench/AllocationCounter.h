// Counts the heap allocations of this program: the global operator new is replaced in
// AllocationCounter.cpp, and every allocation through it adds one.
#pragma once

#include <cstddef>

namespace tavrion::bench {

// The number of allocations through operator new since the program started.
std::size_t AllocationCount();

}  // namespace tavrion::bench
