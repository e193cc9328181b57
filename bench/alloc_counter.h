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
HeapUse MeasureHeap(Work&& work);

int64_t HeapBytesNow();
void ResetHeapPeak();  // the peak becomes what is held now
int64_t HeapPeakBytes();
uint64_t HeapAllocations();

template <class Work>
HeapUse MeasureHeap(Work&& work) {
  const int64_t base = HeapBytesNow();
  const uint64_t calls = HeapAllocations();
  ResetHeapPeak();
  work();
  return HeapUse{HeapPeakBytes() - base, HeapAllocations() - calls};
}

}  // namespace bench
