/*
 * Looks up mimalloc's functions by name in the running process and falls back to glibc's own calls
 * when they are absent, so nothing here needs mimalloc at link time.
 */
#include "core/heap.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>

namespace zelto {

namespace {

using Collect = void (*)(bool);
using ProcessInfo = void (*)(std::size_t*, std::size_t*, std::size_t*, std::size_t*, std::size_t*,
                             std::size_t*, std::size_t*, std::size_t*);

// mimalloc's own calls when it serves this process; null under glibc's.
template <typename Fn>
Fn mimalloc_call(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_DEFAULT, name));
}

}  // namespace

void give_back_memory() {
  // The lookup runs once, on the first call, and its answer, null included, is kept for the life
  // of the process.
  static const Collect collect = mimalloc_call<Collect>("mi_collect");
  if (collect) {
    collect(true);
    return;
  }
  ::malloc_trim(0);
}

long heap_in_use_kib() {
  static const ProcessInfo info = mimalloc_call<ProcessInfo>("mi_process_info");
  if (info) {
    std::size_t elapsed = 0, user = 0, system = 0, rss = 0, peak_rss = 0, commit = 0,
                peak_commit = 0, faults = 0;
    info(&elapsed, &user, &system, &rss, &peak_rss, &commit, &peak_commit, &faults);
    return static_cast<long>(commit / 1024);
  }
  const struct mallinfo2 m = ::mallinfo2();
  // uordblks leaves out blocks that glibc maps on their own, so hblkhd is added to count large
  // buffers too.
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

}  // namespace zelto
