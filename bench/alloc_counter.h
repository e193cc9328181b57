// Counts the heap memory the benchmark binary holds, through replacements of the global
// operator new and delete, so a benchmark can report the peak that one piece of work needed.
#pragma once

#include <cstdint>

namespace bench {

struct HeapUse {
  int64_t peak_bytes = 0;    // the most held at once above what was held at the start
  uint64_t allocations = 0;  // calls of operator new
};

// Runs work() and says how much heap it needed at its peak; not reentrant.
template <class Work>
HeapUse measure_heap(Work&& work);

int64_t heap_bytes_now();
void reset_heap_peak();  // the peak becomes what is held now
int64_t heap_peak_bytes();
uint64_t heap_allocations();

template <class Work>
HeapUse measure_heap(Work&& work) {
  const int64_t base = heap_bytes_now();
  const uint64_t calls = heap_allocations();
  reset_heap_peak();
  work();
  return HeapUse{heap_peak_bytes() - base, heap_allocations() - calls};
}

}  // namespace bench
