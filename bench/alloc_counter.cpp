/*
 * Routes the global operator new and delete forms through three helpers that keep running totals
 * beside malloc and free. Each successful allocation adds its block to the bytes held, lifts the
 * peak if needed and adds one to the call count; each release takes the block off again. The query
 * functions read these shared atomics, so a caller resets the peak first and reads it after the
 * work.
 */
#include "bench/alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
namespace {

std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};
std::atomic<uint64_t> calls{0};

void note_allocated(void* p) {
  // The block's usable size is counted, which can exceed the request; release() asks the same
  // question of the same block, so the two cancel exactly.
  const auto size = static_cast<int64_t>(::malloc_usable_size(p));
  const int64_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
  int64_t high = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads high, so the loop ends once this thread has stored its value or
  // another has stored one at least as large.
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
  calls.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would be taken for a failure here, so an empty request gets
  // one byte.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_allocated(p);
  return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  const auto a = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc requires in C11: 100
  // bytes at 64 become 163 / 64 * 64 = 128.
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (p == nullptr) throw std::bad_alloc();
  note_allocated(p);
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  // The size has to be read before the free, while the block still exists.
  held.fetch_sub(static_cast<int64_t>(::malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

int64_t heap_bytes_now() { return held.load(std::memory_order_relaxed); }
void reset_heap_peak() {
  peak.store(held.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
int64_t heap_peak_bytes() { return peak.load(std::memory_order_relaxed); }
uint64_t heap_allocations() { return calls.load(std::memory_order_relaxed); }

}  // namespace bench

void* operator new(std::size_t size) { return bench::allocate(size); }
void* operator new[](std::size_t size) { return bench::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    // The nothrow form must report failure as null, so the bad_alloc from allocate() stops here.
    return bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return bench::allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return bench::allocate_aligned(size, align);
}
void operator delete(void* p) noexcept { bench::release(p); }
void operator delete[](void* p) noexcept { bench::release(p); }
void operator delete(void* p, std::size_t) noexcept { bench::release(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { bench::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { bench::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench::release(p); }
