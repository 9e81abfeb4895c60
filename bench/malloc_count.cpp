// Preloaded into a run (LD_PRELOAD) to count its heap allocations: every malloc, calloc,
// realloc and aligned allocation of the process, C++ operator new included, which libstdc++
// takes from malloc. At exit the counts are added as a line "allocations <n> bytes <n>" to the
// file named by MALLOC_COUNT_OUT (one line for each process of a run that forks), or go to
// standard error.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<unsigned long long> gAllocations{0};
std::atomic<unsigned long long> gBytes{0};

void Count(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  gBytes.fetch_add(size, std::memory_order_relaxed);
}

// Written with write(2) alone: stdio could allocate while the counts are read.
void Report() {
  char line[96];
  const int length = std::snprintf(line, sizeof line, "allocations %llu bytes %llu\n", gAllocations.load(),
                                   gBytes.load());
  if (length <= 0) return;
  const char* path = std::getenv("MALLOC_COUNT_OUT");
  FILE* target = path != nullptr ? std::fopen(path, "a") : nullptr;
  if (target != nullptr) {
    std::fwrite(line, 1, static_cast<std::size_t>(length), target);
    std::fclose(target);
  } else {
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
  }
}

// The counts are told when the program has finished, after every static destructor that ran
// before this one registered.
struct ReportAtExit {
  ~ReportAtExit() { Report(); }
} gReportAtExit;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Count(size);
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count(count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  Count(size);
  return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  Count(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
  void* got = memalign(alignment, size);
  if (got == nullptr) return 12;  // ENOMEM
  *pointer = got;
  return 0;
}

}  // extern "C"
